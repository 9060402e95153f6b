/*
 * Decides which log records are kept and passes them to standard error, the added layers and the
 * live captures. One process-wide state, shared by all threads, holds the filter, the layers and
 * the captures. The log template asks enabled first, which tries a cached minimum level, then the
 * main filter, then each capture's filter; a record that passes is formatted and given to emit,
 * which asks the filters again to pick the receivers. Where both mutexes are held together,
 * out_mutex is taken before filter_mutex, and new code must keep that order to avoid a deadlock.
 */
#include "engine/log/log.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

#include "engine/core/env.hpp"
#include "engine/core/text.hpp"

namespace engine::log {

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Trace: return "TRACE";
        case Level::Debug: return "DEBUG";
        case Level::Info: return "INFO";
        case Level::Warn: return "WARN";
        case Level::Error: return "ERROR";
        case Level::Off: return "OFF";
    }
    // Reached only when the value is none of the enumerators, such as an integer cast to Level.
    return "INFO";
}

namespace {

// An unknown word gives nullopt instead of a fallback level; Filter::parse relies on this to tell
// a level from a module path.
std::optional<Level> parse_level(std::string_view word) {
    const std::string w = text::ascii_lower(text::trim_ascii(word));
    if (w == "trace") return Level::Trace;
    if (w == "debug") return Level::Debug;
    if (w == "info") return Level::Info;
    if (w == "warn" || w == "warning") return Level::Warn;
    if (w == "error") return Level::Error;
    if (w == "off") return Level::Off;
    return std::nullopt;
}

// `prefix` matches `target` when equal or followed by a "::" boundary.
bool target_matches(std::string_view prefix, std::string_view target) {
    if (!target.starts_with(prefix)) return false;
    if (target.size() == prefix.size()) return true;
    // For the prefix "yeln_client::net", the target "yeln_client::network" leaves "work" and
    // fails, while "yeln_client::net::login_flow" leaves "::login_flow" and matches.
    return target.substr(prefix.size()).starts_with("::");
}

struct Global {
    std::shared_mutex filter_mutex;
    Filter filter{Level::Info};
    // Cached result of refresh_min_locked, so it must be refreshed whenever the filter or the list
    // of captures changes; a value left too high would drop records that a filter wants.
    std::atomic<int> min_enabled{static_cast<int>(Level::Info)};

    std::mutex out_mutex;  // serialises writers so lines never interleave
    // Shares ownership, so an added layer stays alive at least until remove_layer takes it out.
    std::vector<std::pair<LayerId, std::shared_ptr<Layer>>> layers;
    LayerId next_layer = 1;
    bool to_stderr = true;
    std::vector<std::shared_ptr<Capture::State>> captures;
};

Global& global() {
    static Global* g = new Global();  // never destroyed: threads may log during exit
    return *g;
}

}  // namespace

// Owned jointly by the Capture and the global list; the vectors are read and written under
// out_mutex.
struct Capture::State {
    Filter filter;
    std::vector<Record> records;
    std::vector<std::string> err_lines;
    std::vector<std::string> out_lines;
};

// Splits at commas and sorts each piece into a default level, a bare path or a path=level pair.
// Among several bare levels the last wins, so "warn,debug" defaults to Debug; for a repeated path
// the first wins, because the stable sort keeps equal lengths in order and level_for stops at the
// first match.
Filter Filter::parse(std::string_view directives, Level default_level) {
    Filter f(default_level);
    std::size_t start = 0;
    while (start <= directives.size()) {
        auto end = directives.find(',', start);
        if (end == std::string_view::npos) end = directives.size();
        const auto piece = text::trim_ascii(directives.substr(start, end - start));
        start = end + 1;
        if (piece.empty()) {
            if (end == directives.size()) break;
            continue;
        }
        const auto eq = piece.find('=');
        if (eq == std::string_view::npos) {
            if (auto l = parse_level(piece)) {
                f.default_ = *l;
            } else {
                // A bare module path turns everything on for it, as "path=trace".
                f.targets_.emplace_back(std::string(piece), Level::Trace);
            }
        } else {
            const auto target = text::trim_ascii(piece.substr(0, eq));
            // Drops the piece when the level is unknown or the path is empty, as in "=debug"; the
            // other directives still apply.
            if (auto l = parse_level(piece.substr(eq + 1)); l && !target.empty()) {
                f.targets_.emplace_back(std::string(target), *l);
            }
        }
        if (end == directives.size()) break;
    }
    // Longest prefix first so the first match is the most specific one.
    std::stable_sort(f.targets_.begin(), f.targets_.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return f;
}

Level Filter::min_level() const {
    Level m = default_;
    for (const auto& [_, l] : targets_) m = std::min(m, l);
    return m;
}

// Relies on targets_ being sorted longest first, as parse leaves it.
Level Filter::level_for(std::string_view target) const {
    for (const auto& [prefix, level] : targets_) {
        if (target_matches(prefix, target)) return level;
    }
    return default_;
}

bool Filter::enabled(Level level, std::string_view target) const {
    // Off is a threshold, not a level to log at; without this test an Off record would pass every
    // filter, since 5 is the highest value.
    if (level == Level::Off) return false;
    return static_cast<int>(level) >= static_cast<int>(level_for(target));
}

namespace {
int min_level(const Filter& f) {
    int m = static_cast<int>(f.min_level());
    return m;
}
// Lowest level any filter (the main one or a capture's) might keep, so that
// disabled records cost one atomic load. Callers hold out_mutex.
void refresh_min_locked(Global& g) {
    // With the main filter at Info (2) and a capture at Trace (0) the result is 0, so trace
    // records get past the first check in enabled until that capture ends.
    int m = min_level(g.filter);
    for (const auto& c : g.captures) m = std::min(m, min_level(c->filter));
    g.min_enabled.store(m);
}
}  // namespace

void set_filter(Filter filter) {
    auto& g = global();
    std::lock_guard out(g.out_mutex);
    // Exclusive, because enabled and emit read the filter holding only filter_mutex.
    std::unique_lock lock(g.filter_mutex);
    g.filter = std::move(filter);
    refresh_min_locked(g);
}

void init_from_env() {
    auto directives = env::var("YELN_LOG");
    set_filter(Filter::parse(directives.value_or(""), Level::Info));
}

bool enabled(Level level, std::string_view target) {
    auto& g = global();
    // A relaxed load is enough for a shortcut: a thread racing with set_filter may briefly judge
    // by the previous minimum. Passing here proves nothing yet, as the minimum may come from
    // another target or a capture.
    if (static_cast<int>(level) < g.min_enabled.load(std::memory_order_relaxed)) return false;
    {
        std::shared_lock lock(g.filter_mutex);
        if (g.filter.enabled(level, target)) return true;
    }
    std::lock_guard lock(g.out_mutex);
    for (const auto& c : g.captures) {
        if (c->filter.enabled(level, target)) return true;
    }
    return false;
}

LayerId add_layer(std::shared_ptr<Layer> layer) {
    auto& g = global();
    std::lock_guard lock(g.out_mutex);
    // Ids count up from 1 and are not reused after a removal, so an old id cannot remove a newer
    // layer.
    const LayerId id = g.next_layer++;
    g.layers.emplace_back(id, std::move(layer));
    return id;
}

void remove_layer(LayerId id) {
    auto& g = global();
    std::lock_guard lock(g.out_mutex);
    std::erase_if(g.layers, [&](const auto& p) { return p.first == id; });
}

// Affects only the records printed by emit; layers, captures and eprintln carry on as before.
void set_stderr_output(bool on) {
    auto& g = global();
    std::lock_guard lock(g.out_mutex);
    g.to_stderr = on;
}

void emit(Level level, std::string_view target, std::string message) {
    auto& g = global();
    Record record{level, std::string(target), std::move(message), std::chrono::system_clock::now()};
    bool keep = false;
    {
        std::shared_lock lock(g.filter_mutex);
        // Asked again because enabled also says yes when only a capture wants the record; such a
        // record must not reach standard error or the layers.
        keep = g.filter.enabled(level, target);
    }
    std::vector<std::shared_ptr<Layer>> layers;
    {
        std::lock_guard lock(g.out_mutex);
        for (const auto& c : g.captures) {
            if (c->filter.enabled(level, target)) c->records.push_back(record);
        }
        // Comes after the capture loop, so captures also get records the main filter drops.
        if (!keep) return;
        if (g.to_stderr) {
            auto line = fmt::format("{:>5} {}: {}\n", level_name(level), record.target, record.message);
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        layers.reserve(g.layers.size());
        // Copying the pointers keeps each layer alive for the calls below, even if remove_layer
        // runs meanwhile. A layer may thus still get a record just after its removal, and several
        // threads may be inside the same layer at once.
        for (const auto& [_, l] : g.layers) layers.push_back(l);
    }
    // Layers run outside the lock so one of them may log without deadlocking.
    for (const auto& l : layers) l->on_record(record);
}

void eprintln(std::string_view line) {
    auto& g = global();
    std::lock_guard lock(g.out_mutex);
    for (const auto& c : g.captures) c->err_lines.emplace_back(line);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

void println(std::string_view line) {
    auto& g = global();
    std::lock_guard lock(g.out_mutex);
    for (const auto& c : g.captures) c->out_lines.emplace_back(line);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Standard output may be buffered, so the flush makes the line appear at once.
    std::fflush(stdout);
}

Capture::Capture(Filter filter) : state_(std::make_shared<State>()) {
    state_->filter = std::move(filter);
    auto& g = global();
    std::lock_guard lock(g.out_mutex);
    g.captures.push_back(state_);
    std::shared_lock flock(g.filter_mutex);
    refresh_min_locked(g);
}

Capture::~Capture() {
    auto& g = global();
    std::lock_guard lock(g.out_mutex);
    // Removes by pointer identity, and before the refresh, so that this capture's filter no longer
    // holds the minimum down.
    std::erase(g.captures, state_);
    std::shared_lock flock(g.filter_mutex);
    refresh_min_locked(g);
}

// Returns a copy made under the lock, so the caller can walk it while other threads keep logging.
std::vector<Record> Capture::records() const {
    std::lock_guard lock(global().out_mutex);
    return state_->records;
}
std::vector<std::string> Capture::stderr_lines() const {
    std::lock_guard lock(global().out_mutex);
    return state_->err_lines;
}
std::vector<std::string> Capture::stdout_lines() const {
    std::lock_guard lock(global().out_mutex);
    return state_->out_lines;
}
std::size_t Capture::count_containing(std::string_view needle) const {
    std::lock_guard lock(global().out_mutex);
    return static_cast<std::size_t>(std::count_if(state_->records.begin(), state_->records.end(),
                                                  [&](const Record& r) { return r.message.find(needle) != std::string::npos; }));
}
void Capture::clear() {
    std::lock_guard lock(global().out_mutex);
    state_->records.clear();
    state_->err_lines.clear();
    state_->out_lines.clear();
}

}  // namespace engine::log
