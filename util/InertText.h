#pragma once

#include <QString>
#include <QStringView>

// Text from outside (a server's reason phrase, a file name, an error text, an e-mail address) as it may
// reach the log or a terminal: every control character (C0, DEL, C1) and every character that turns the
// direction of a line written as "\xNN" or "\u{NNNN}", so that it starts no new line or record and sends
// the terminal no command. Everything else stays as it is.
QString InertText(QStringView AText);
