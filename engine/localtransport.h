// The transport of local mode: an engine core over the discs found on this computer, in
// this process. A rescan opens a new core and swaps it in; calls running meanwhile finish on
// the old one. Thread-safe.
#pragma once

#include "engine/transport.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kordata {

class EngineCore;

class LocalTransport : public Transport {
public:
    explicit LocalTransport(std::string appName);
    // Serves an existing core (the tool and tests); rescan then looks for appName's discs.
    LocalTransport(std::string appName, std::shared_ptr<EngineCore> core);
    // Opens its cores with opener, at construction and on every rescan (the server's --disc
    // directories).
    using Opener = std::function<std::shared_ptr<EngineCore>()>;
    explicit LocalTransport(Opener opener);
    ~LocalTransport() override;

    int catalogue(std::vector<TableInfo>& tables) override;
    int discs(DiscSummary& summary) override;
    int rescan() override;
    std::int64_t count(const StepSpec& step) override;
    std::int64_t position(const StepSpec& step, std::string_view key) override;
    int read(const StepSpec& step, std::span<const FieldRead> reads, std::uint8_t* out,
             std::int32_t* lengths) override;
    int findText(const TextQuery& query, std::vector<TextHit>& hits) override;

    std::shared_ptr<EngineCore> core() const;

private:
    Opener m_open;
    mutable std::mutex m_mutex;
    std::shared_ptr<EngineCore> m_core;
};

} // namespace kordata
