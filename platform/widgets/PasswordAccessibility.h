#pragma once

// Keeps what is typed into a password field (a line edit that does not echo its text) away from the
// accessibility layer. Qt's line edit reports every inserted and removed piece of text to it as typed,
// whatever its echo mode, and the screen reader, or any program on the session bus, reads it out. Once
// installed, those reports carry the characters the field shows ("●") instead; its name, role and caret
// stay as they are.
namespace PasswordAccessibility {

// Installs the masking for the whole application; a second call changes nothing.
void Install();

} // namespace PasswordAccessibility
