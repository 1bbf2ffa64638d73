#include "link/ExchangeTexts.h"

namespace kv717::exchange {

QString PortOpenedText() { return QStringLiteral("Порт открыт"); }

QString DataReceivedText() { return QStringLiteral("Данные получены"); }

QString CheckingText() { return QStringLiteral("Проверка данных"); }

QString AttemptText(int transmission) { return QStringLiteral("Попытка ") + QString::number(transmission); }

QString NoAnswerText() { return QStringLiteral("Нет связи, проверьте соединение или тип прибора"); }

QString ReadDoneText(std::optional<int> version)
{
    if (!version)
        return QStringLiteral("Настройки прочитаны.");
    return QStringLiteral("Настройки прочитаны, версия прибора - ") + QString::number(*version);
}

QString WriteDoneText() { return QStringLiteral("Настройки записаны"); }

QString WriteDifferedText() { return QStringLiteral("Принято с ошибками"); }

UserMessage PortOpenFailedMessage()
{
    return {QStringLiteral("Невозможно открыть последовательный порт.\r\n"
                           "Выберите другой порт и попробуйте снова"),
            QStringLiteral("Ошибка открытия порта"), MessageIcon::Error};
}

UserMessage WriteErrorsMessage(int count)
{
    return {QStringLiteral("Есть ошибки записи в прибор. ( ") + QString::number(count)
                + QStringLiteral(" )\r\nпроверьте конфигурацию"),
            QStringLiteral("Ошибка"), MessageIcon::None};
}

QString WriteErrorsDetails(const ImageComparison &comparison)
{
    return QStringLiteral("Отправлено → ответ прибора:\n") + ComparisonLines(comparison).join(QLatin1Char('\n'));
}

} // namespace kv717::exchange
