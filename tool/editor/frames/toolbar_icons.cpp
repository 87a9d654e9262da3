/*
 * Maps each toolbar command id to its picture name in the resources, an optional icon-theme name
 * and a tooltip, all kept in one static table. Every lookup scans that table and gets a null icon
 * or an empty tip for an unknown id. ToolbarIcon uses the theme's icon only when the caller asks
 * for it and the installed theme has that name; otherwise it loads the SVG from the resources.
 * PreferThemeToolbarIcons reads the user's choice from the tool's settings profile.
 */
#include "tool/editor/frames/toolbar_icons.h"

#include "platform/settings/settings_store.h"
#include "tool/resources/resource_ids.h"
#include "tool/resources/string_table.h"

// Registers the toolbar_icons resource bundle so that the ":/toolbar/" paths resolve;
// DrawnToolbarIcon calls it before every lookup.
static void InitToolbarPictures() { Q_INIT_RESOURCE(toolbar_icons); }

const std::vector<ToolbarButton>& ToolbarButtons() {
    // A function-local static, built on the first call and then shared; its order is the
    // left-to-right order of the buttons.
    static const std::vector<ToolbarButton> buttons = {
        {ID_FILE_NEW, "new", "document-new", "New"},
        {ID_FILE_OPEN, "open", "document-open", "Open"},
        {ID_FILE_SAVE, "save", "document-save", "Save"},
        {ID_EDIT_CUT, "cut", "edit-cut", "Cut"},
        {ID_EDIT_COPY, "copy", "edit-copy", "Copy"},
        // The theme's paste picture cannot tell before from after.
        {ID_PASTE_BEFORE, "paste_before", nullptr, "Paste Before"},
        {ID_PASTE_AFTER, "paste_after", nullptr, "Paste After"},
        {ID_DELETE_LINES, "delete", "edit-delete", "Delete"},
        {ID_INSERT_BEFORE, "insert_before", nullptr, "Insert Before"},
        {ID_INSERT_AFTER, "insert_after", nullptr, "Insert After"},
        {ID_MODIFY_COMMAND, "modify", nullptr, "Modify Command Parameters"},
        {ID_INCREASE_INDENT, "indent_more", "format-indent-more", "Increase Indent"},
        {ID_DECREASE_INDENT, "indent_less", "format-indent-less", "Decrease Indent"},
        {ID_REWIND, "rewind", "media-skip-backward", "Rewind"},
        {ID_RUN, "run", "media-playback-start", "Run"},
        {ID_STEP, "step", nullptr, "Step by step"},
        {ID_GO, "go", "media-seek-forward", "Go"},
        {ID_PAUSE, "pause", "media-playback-pause", "Pause"},
        {ID_STOP, "stop", "media-playback-stop", "Stop"},
    };
    return buttons;
}

namespace {

// Linear scan of the table; if an id appeared twice, the first entry would win. The returned
// pointer stays valid because the table is static and never changes.
const ToolbarButton* Find(int commandId) {
    for (const ToolbarButton& b : ToolbarButtons())
        if (b.id == commandId) return &b;
    return nullptr;
}

}  // namespace

QIcon DrawnToolbarIcon(int commandId) {
    InitToolbarPictures();
    const ToolbarButton* b = Find(commandId);
    if (!b) return {};
    // For example, ID_RUN has the picture "run", so this loads ":/toolbar/run.svg".
    return QIcon(QStringLiteral(":/toolbar/%1.svg").arg(QLatin1String(b->picture)));
}

QIcon ToolbarIcon(int commandId, bool preferTheme) {
    const ToolbarButton* b = Find(commandId);
    // Entries whose themeName is null, such as the paste and insert buttons, always fall through
    // to our own drawing.
    if (b && preferTheme && b->themeName && QIcon::hasThemeIcon(QLatin1String(b->themeName)))
        return QIcon::fromTheme(QLatin1String(b->themeName));
    return DrawnToolbarIcon(commandId);
}

QString ToolbarTip(int commandId) {
    const ToolbarButton* b = Find(commandId);
    return b ? QString::fromLatin1(b->tip) : QString();
}

bool PreferThemeToolbarIcons() {
    const nv::Profile own("Korvex", ToolString(IDS_APP_PROFILE_NAME));
    // The setting defaults to an empty string, which does not match. Whitespace is trimmed and
    // case is ignored, so " Theme " also selects the theme icons.
    return QString::fromStdString(own.GetString("Settings", "ToolbarIcons", "")).trimmed().compare(
               QLatin1String("theme"), Qt::CaseInsensitive) == 0;
}
