#pragma once

#include <QIdentityProxyModel>

namespace kv717app {

/// The file dialog's list as it speaks Russian whatever the system locale: the
/// toolkit formats the "Size" and "Date Modified" columns with the system's locale and
/// has no Russian names for the "Type" column, so all three are formed here.
/// Columns of the toolkit's file list.
inline constexpr int DialogSizeColumn = 1;
inline constexpr int DialogTypeColumn = 2;
inline constexpr int DialogDateColumn = 3;

class DialogListModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override;
};

} // namespace kv717app
