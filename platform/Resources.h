#pragma once

// The shapes of a program's resources (strings, menus, accelerators, toolbars, dialog templates)
// and the one place they are looked up by number. The program hands its tables over once at
// start-up; the framework's own English strings stand behind them.

#include "platform/Afx.h"

#include <QString>
#include <span>

struct StringResource {
    UINT id;
    const char* text;  // UTF-8
};

// A menu in the order of a resource script: Popup opens a submenu, End closes it.
struct MenuResourceItem {
    enum Kind { Popup, Item, Separator, End };
    Kind kind;
    const char* text;  // UTF-8, "&" marks the access letter, "\t" precedes the key shown
    UINT id = 0;
    bool grayed = false;
    // One of a run of items of which exactly one is chosen (a radio-check item): the chosen one
    // shows a bullet, the others nothing, where independent options would each show a box.
    bool radio = false;
};

struct AcceleratorResource {
    UINT key;         // virtual-key code
    unsigned fVirt;   // FVIRTKEY with FCONTROL, FSHIFT, FALT as needed
    UINT command;
};

struct ToolbarResource {
    int imageWidth;
    int imageHeight;
    std::span<const UINT> buttons;  // ID_SEPARATOR marks a separator
    const char* const* bitmapXpm;   // the images side by side, in the order of the buttons
};

// Dialog templates: positions in dialog units.
namespace DlgStyle {
inline constexpr unsigned TabStop = 0x0001;
inline constexpr unsigned Group = 0x0002;
inline constexpr unsigned Border = 0x0004;
inline constexpr unsigned VScroll = 0x0008;
inline constexpr unsigned Lowercase = 0x0010;      // ES_LOWERCASE
inline constexpr unsigned AutoHScroll = 0x0020;    // ES_AUTOHSCROLL
inline constexpr unsigned NoPrefix = 0x0040;       // SS_NOPREFIX
inline constexpr unsigned AutoRadio = 0x0080;      // BS_AUTORADIOBUTTON
inline constexpr unsigned Notify = 0x0100;         // LBS_NOTIFY
inline constexpr unsigned MultiColumn = 0x0200;    // LBS_MULTICOLUMN
inline constexpr unsigned NoIntegralHeight = 0x0400;
inline constexpr unsigned DropDownList = 0x0800;   // CBS_DROPDOWNLIST
inline constexpr unsigned Sort = 0x1000;           // CBS_SORT
// Dialog styles.
inline constexpr unsigned ModalFrame = 0x010000;
inline constexpr unsigned SysMenu = 0x020000;
inline constexpr unsigned Center = 0x040000;       // DS_CENTER
}  // namespace DlgStyle

struct DialogItemResource {
    enum Kind {
        Static, Edit, GroupBox, RadioButton, PushButton, DefPushButton, ListBox, ComboBox, CheckBox /* auto */,
        ListView /* a report: columns headed by initData, rows selected several at once */
    };
    Kind kind;
    int id;            // -1: none
    const char* text;  // UTF-8
    int x, y, cx, cy;  // dialog units
    unsigned style;
    std::span<const char* const> initData = {};  // combo box entries, list view headings
};

struct DialogResource {
    UINT id;
    const char* caption;
    const char* fontFace;
    int pointSize;
    int cx, cy;  // dialog units
    unsigned style;
    std::span<const DialogItemResource> items;
};

struct MenuResource {
    UINT id;
    std::span<const MenuResourceItem> items;
};

struct AcceleratorTableResource {
    UINT id;
    std::span<const AcceleratorResource> entries;
};

struct ToolbarTableResource {
    UINT id;
    ToolbarResource toolbar;
};

struct ResourceSet {
    std::span<const StringResource> strings;
    std::span<const MenuResource> menus;
    std::span<const AcceleratorTableResource> accelerators;
    std::span<const ToolbarTableResource> toolbars;
    std::span<const DialogResource> dialogs;
    const char* const* iconXpm = nullptr;
};

void AfxSetResources(const ResourceSet* resources);
const ResourceSet* AfxGetResources();

// The string under a number: the program's table first, then the framework's own. Empty when
// neither has it.
QString AfxLoadString(UINT id);
bool AfxHasString(UINT id);
const MenuResource* AfxFindMenu(UINT id);
const AcceleratorTableResource* AfxFindAccelerators(UINT id);
const ToolbarResource* AfxFindToolbar(UINT id);
const DialogResource* AfxFindDialog(UINT id);

// Replaces %1, %2 in a framework message, as AfxFormatString does.
QString AfxFormatString(const QString& format, const QString& arg1, const QString& arg2 = {});
