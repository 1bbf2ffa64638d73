#pragma once

#include <QIdentityProxyModel>

namespace kv717app {

/// The file dialog's list as it speaks Russian whatever the system locale: the
/// toolkit formats the "Date Modified" column with the system's locale and has no
/// Russian names for the "Type" column, so both are formed here.
class DialogListModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override;
};

} // namespace kv717app
