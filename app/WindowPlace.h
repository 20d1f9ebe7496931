#pragma once

class QWidget;

// The main window's size and place between starts, in the user's settings
// ($XDG_CONFIG_HOME/ZQConnect/ZQConnect.conf), not in the program's configuration file.
namespace WindowPlace {

// Shows AWindow where it was last closed, where that still lies on one of the screens now attached;
// otherwise maximised, as at the first start.
void Show(QWidget& AWindow);
void Keep(const QWidget& AWindow);

} // namespace WindowPlace
