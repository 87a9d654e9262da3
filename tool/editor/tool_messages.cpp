/*
 * Turns string-table entries, held as Windows-1252 bytes, into QStrings, optionally as a printf
 * format filled with one argument. It also shows tool message boxes, titled with kToolTitle, or
 * sends them to the unattended sink while the application is in command-line mode.
 */
#include "tool/editor/tool_messages.h"

#include <cstdio>
#include <vector>

#include "platform/ui/qtext.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/resources/string_table.h"

QString ToolText(int id) { return nv::FromCp1252(ToolString(id)); }

QString ToolTextWith(int id, const std::string& arg) {
    // The argument is converted to Windows-1252 first, so it matches the table's bytes before the
    // result is decoded back.
    const std::string bytes = nv::ToCp1252(QString::fromStdString(arg));
    const char* format = ToolString(id);
    // Measures with a null buffer, then writes into n+1 bytes; a negative count returns the format
    // unformatted.
    int n = std::snprintf(nullptr, 0, format, bytes.c_str());
    if (n < 0) return nv::FromCp1252(format);
    std::vector<char> out(static_cast<std::size_t>(n) + 1);
    std::snprintf(out.data(), out.size(), format, bytes.c_str());
    return nv::FromCp1252(std::string_view(out.data(), static_cast<std::size_t>(n)));
}

nv::MessageAnswer ToolMessage(const nv::MessageRequest& request) {
    CAutomatonAppData* app = TheAutomatonApp();
    // Without an application object the normal message sink is used.
    if (app && app->CommandLineMode.load(std::memory_order_relaxed)) {
        // Nobody is there to read a box.
        return nv::UnattendedMessageSink().Show(request);
    }
    return nv::Messages().Show(request);
}

nv::MessageAnswer ToolMessage(const QString& text, nv::MessageIcon icon, nv::MessageButtons buttons) {
    nv::MessageRequest r;
    r.title = QString::fromLatin1(kToolTitle);
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    return ToolMessage(r);
}
