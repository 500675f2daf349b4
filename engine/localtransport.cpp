/*
 * Forwards each transport call to an engine core in this process. core() copies the shared pointer
 * under the mutex, and the call then runs unlocked on that copy, which keeps its core alive even
 * if rescan replaces m_core meanwhile.
 */
#include "engine/localtransport.h"

#include "engine/core.h"

namespace kordata {

// m_core is initialised by calling m_open, so m_open must stay declared before m_core in the
// class.
LocalTransport::LocalTransport(std::string appName)
    : m_open([name = std::move(appName)] { return EngineCore::openLocal(name); }),
      m_core(m_open()) {}

LocalTransport::LocalTransport(std::string appName, std::shared_ptr<EngineCore> core)
    : m_open([name = std::move(appName)] { return EngineCore::openLocal(name); }),
      m_core(std::move(core)) {}

LocalTransport::LocalTransport(Opener opener) : m_open(std::move(opener)), m_core(m_open()) {}

LocalTransport::~LocalTransport() = default;

std::shared_ptr<EngineCore> LocalTransport::core() const {
    std::lock_guard lock(m_mutex);
    return m_core;
}

int LocalTransport::catalogue(std::vector<TableInfo>& tables) {
    tables = core()->catalogue();
    return 0;
}

int LocalTransport::discs(DiscSummary& summary) {
    summary = core()->summary();
    return 0;
}

int LocalTransport::rescan() {
    // Opened before the lock is taken, so other calls keep getting the current core meanwhile; if
    // opening throws, m_core is unchanged.
    std::shared_ptr<EngineCore> fresh = m_open();
    std::lock_guard lock(m_mutex);
    m_core = std::move(fresh);
    return 0;
}

std::int64_t LocalTransport::count(const StepSpec& step) {
    return core()->count(step);
}

std::int64_t LocalTransport::position(const StepSpec& step, std::string_view key) {
    return core()->position(step, key);
}

int LocalTransport::read(const StepSpec& step, std::span<const FieldRead> reads, std::uint8_t* out,
                         std::int32_t* lengths) {
    return core()->read(step, reads, out, lengths);
}

int LocalTransport::findText(const TextQuery& query, std::vector<TextHit>& hits) {
    return core()->findText(query, hits);
}

} // namespace kordata
