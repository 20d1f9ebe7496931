#pragma once

class QWidget;

// Gives the keyboard focus to the first control inside AWithin that Tab would reach (in the window's tab
// order); false when there is none.
bool FocusFirstControl(QWidget* AWithin);
