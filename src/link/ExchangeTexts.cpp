/*
 * Builds the Russian status lines and message boxes of a device exchange. Status functions return
 * a bare string; box functions fill a UserMessage with text, title and icon, and some add a detail
 * with advice. No state is kept between calls, so their order is free. The box for an unknown kind
 * starts as the one for another model and then has its advice replaced.
 */
#include "link/ExchangeTexts.h"

#include <QDir>

namespace kv717::exchange {

QString PortOpenedText() { return QStringLiteral("Порт открыт"); }

QString DataReceivedText() { return QStringLiteral("Данные получены"); }

QString CheckingText() { return QStringLiteral("Проверка данных"); }

QString AttemptText(int transmission) { return QStringLiteral("Попытка ") + QString::number(transmission); }

QString NoAnswerText() { return QStringLiteral("Нет связи, проверьте соединение или тип прибора"); }

QString ReadDoneText(std::optional<int> version)
{
    // Tests presence, not value: version 0 is still shown, as "версия прибора - 0".
    if (!version)
        return QStringLiteral("Настройки прочитаны.");
    return QStringLiteral("Настройки прочитаны, версия прибора - ") + QString::number(*version);
}

QString WriteDoneText() { return QStringLiteral("Настройки записаны"); }

QString WriteDifferedText() { return QStringLiteral("Принято с ошибками"); }

QString UnfinishedWriteText()
{
    return QStringLiteral("Запись не завершена: прибор может хранить как прежнюю, так и новую конфигурацию.");
}

QString UnfinishedReadText() { return QStringLiteral("Чтение не завершено: настройки в окне остались прежними."); }

QString PortVanishedText(const QString &port)
{
    return QStringLiteral("Порт %1 пропал во время обмена: переходник отключён или порт забрала другая "
                          "программа. Подключите его и повторите.")
        .arg(port);
}

QString ReadBeforeWriteText() { return QStringLiteral("Чтение прибора перед записью"); }

UserMessage OtherModelMessage(const QString &deviceId, const QString &imageId)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside deviceId stays as it
    // is; chained calls would replace it.
    UserMessage message{QStringLiteral("Прибор - %1, а настройки - для %2.\r\nНичего не записано.").arg(deviceId, imageId),
                        QStringLiteral("Другой тип прибора"), MessageIcon::Warning};
    message.detail = QStringLiteral("Выберите в списке \"Тип прибора\" модель %1 и задайте настройки для неё, "
                                    "или прочитайте прибор кнопкой \"Прочитать\".")
                         .arg(deviceId);
    return message;
}

UserMessage UnknownKindMessage(int kind, const QString &imageId)
{
    // For kind 9 the first argument is "неизвестного типа (код 9)", which reads on after "Прибор -
    // " in the shared sentence.
    UserMessage message = OtherModelMessage(UnknownKindName(kind), imageId);
    // Replaces the inherited detail, which would tell the user to pick deviceId from the model
    // list, while here it is a phrase with a code.
    message.detail = QStringLiteral("Программа не знает приборов этого типа и ничего в них не записывает. "
                                    "Проверьте, тот ли прибор подключён.");
    return message;
}

UserMessage NotKeptMessage(const FileFailure &failure)
{
    UserMessage message{QStringLiteral("Настройки прибора не сохранены в журнале.\r\nНичего не записано."),
                        QStringLiteral("Журнал"), MessageIcon::Error};
    // Path and reason go in together, so a percent sign and digit in a folder name are not taken
    // for a place marker.
    message.detail = QStringLiteral("%1: %2\nПрибор записывается, только когда его прежние настройки сохранены. "
                                    "Освободите место на диске или закройте программу, занявшую журнал, "
                                    "и запишите снова.")
                         .arg(QDir::toNativeSeparators(failure.path), SystemReasonRussian(failure.code));
    return message;
}

QString UnknownKindName(int kind) { return QStringLiteral("неизвестного типа (код %1)").arg(kind); }

UserMessage PortOpenFailedMessage()
{
    return {QStringLiteral("Невозможно открыть последовательный порт.\r\n"
                           "Выберите другой порт и попробуйте снова"),
            QStringLiteral("Ошибка открытия порта"), MessageIcon::Error};
}

UserMessage WriteErrorsMessage(int count)
{
    // The count is not tested: 0 would also give a box, so the caller decides when one is due.
    return {QStringLiteral("Есть ошибки записи в прибор. ( ") + QString::number(count)
                + QStringLiteral(" )\r\nпроверьте конфигурацию"),
            QStringLiteral("Ошибка"), MessageIcon::None};
}

QString WriteErrorsDetails(const ImageComparison &comparison)
{
    // With no differing lines the join is empty and only the heading remains.
    return QStringLiteral("Отправлено → ответ прибора:\n") + ComparisonLines(comparison).join(QLatin1Char('\n'));
}

} // namespace kv717::exchange
