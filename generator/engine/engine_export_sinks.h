#pragma once
// The engine's error reports reaching the statistics export files. The pages
// derive their engine sinks from these, so every ERROR event of a connection
// lands in its side's file (and marks the record while the file is closed).
#include <string>

#include "generator/engine/receiving/rx_events.h"
#include "generator/engine/sending/send_events.h"

namespace nv {

class ExportingSendEvents : public EngineEvents {
public:
    void WriteErrorLine(int i, const std::string& text) override;
    void WriteNoteLine(int i, const std::string& text) override;
    void WriteEventLine(int i) override;
};

class ExportingReceiverEvents : public ReceiverEvents {
public:
    void WriteErrorLine(int row, const std::string& text) override;
    void WriteNoteLine(int row, const std::string& text) override;
    void WriteEventLine(int row) override;
};

}  // namespace nv
