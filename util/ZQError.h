#pragma once

#include <QString>
#include <stdexcept>

// The program's error: carries the text the user is shown. It ends the handler it arises in; the handler's
// guard (HandlerGuard) hands the text to the application, which shows it in a message box.
class EZQError : public std::runtime_error
{
public:
    explicit EZQError(const QString& AMessage)
        : std::runtime_error(AMessage.toStdString()), FMessage(AMessage)
    {
    }

    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};
