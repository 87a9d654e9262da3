#pragma once
// The pictures and tooltips of the toolbar's 19 command buttons. Every
// button has a picture of our own (an SVG in the program's resources, drawn
// sharp at any scale); a user who set "ToolbarIcons" to "theme" in the
// tool's own profile gets the desktop icon theme's picture instead, where
// the theme has one for that command.
#include <QIcon>
#include <QString>
#include <vector>

struct ToolbarButton {
    int id;                 // command id
    const char* picture;    // our picture in the resources
    const char* themeName;  // freedesktop icon name, or null when no name fits the command
    const char* tip;        // the button's tooltip
};

// The buttons left to right (separators not included).
const std::vector<ToolbarButton>& ToolbarButtons();

// Our own picture of a command (null icon for an unknown id).
QIcon DrawnToolbarIcon(int commandId);
// The picture the toolbar shows: the theme's when preferTheme and the
// installed theme has one for the command, else our own.
QIcon ToolbarIcon(int commandId, bool preferTheme);
QString ToolbarTip(int commandId);

// The user's choice in the tool's own profile ("Settings", "ToolbarIcons"):
// true for "theme". Read only; nothing is written back.
bool PreferThemeToolbarIcons();
