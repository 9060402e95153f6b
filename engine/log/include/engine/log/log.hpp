#pragma once
// The log facade. Records carry a level, a target (the module path that wrote
// them, such as "yeln_client::net::login_flow") and a message. A filter built
// from directives ("warn,yeln_client::net=debug", read from YELN_LOG) decides
// which records are kept; kept records go to standard error and to every extra
// output layer. Any thread may log.

#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine::log {

enum class Level { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Off = 5 };

std::string_view level_name(Level level);  // "TRACE" … "ERROR"

struct Record {
    Level level = Level::Info;
    std::string target;
    std::string message;
    std::chrono::system_clock::time_point time{};
};

// Receives every record that passes the filter.
class Layer {
public:
    virtual ~Layer() = default;
    virtual void on_record(const Record& record) = 0;
};

// Parsed filter directives: a default level and per-target levels; the longest
// matching target prefix (whole path segments) wins.
class Filter {
public:
    Filter() = default;
    explicit Filter(Level default_level) : default_(default_level) {}
    // Unknown pieces are ignored, so a typo never silences the log entirely.
    static Filter parse(std::string_view directives, Level default_level = Level::Info);
    bool enabled(Level level, std::string_view target) const;
    Level level_for(std::string_view target) const;
    Level min_level() const;  // the most verbose level any target keeps

private:
    Level default_ = Level::Info;
    std::vector<std::pair<std::string, Level>> targets_;
};

// Sets the filter to the default "info" plus the directives in YELN_LOG.
void init_from_env();
void set_filter(Filter filter);
bool enabled(Level level, std::string_view target);

// Handle to an added layer; the layer is removed when every handle is dropped
// or remove_layer is called.
using LayerId = std::uint64_t;
LayerId add_layer(std::shared_ptr<Layer> layer);
void remove_layer(LayerId id);

// Whether kept records are also printed to standard error (on by default).
void set_stderr_output(bool on);

void emit(Level level, std::string_view target, std::string message);

// The longest text value a record takes whole; past it the value is cut at a
// character boundary and says how much was left out ("… (98976 more
// bytes)"), so a path or a payload from outside cannot swell one line.
inline constexpr std::size_t MAX_LOGGED_VALUE_BYTES = 1024;

namespace detail {
// A text argument of a record, written shortened when it is too long.
struct CappedText {
    std::string_view text;
};
template <class T>
decltype(auto) capped(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return CappedText{std::string_view(value)};
    } else {
        return (value);
    }
}
}  // namespace detail

template <class... Args>
void log(Level level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (!enabled(level, target)) return;
    // Checked against the arguments as given; text arguments are then capped.
    emit(level, target, fmt::vformat(static_cast<fmt::string_view>(format), fmt::make_format_args(detail::capped(args)...)));
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> f, Args&&... a) { log(Level::Trace, target, f, std::forward<Args>(a)...); }
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... a) { log(Level::Debug, target, f, std::forward<Args>(a)...); }
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... a) { log(Level::Info, target, f, std::forward<Args>(a)...); }
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... a) { log(Level::Warn, target, f, std::forward<Args>(a)...); }
template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... a) { log(Level::Error, target, f, std::forward<Args>(a)...); }

// Developer diagnostics ("[PROF] …", "[FPS] …") bypass the filter and go
// straight to standard error or standard output, one line each.
void eprintln(std::string_view line);
void println(std::string_view line);

// Test support: while alive, records every kept record and every diagnostic
// line. Works alongside the normal outputs.
class Capture {
public:
    explicit Capture(Filter filter = Filter(Level::Trace));
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<Record> records() const;
    std::vector<std::string> stderr_lines() const;
    std::vector<std::string> stdout_lines() const;
    // Records whose message contains `needle`.
    std::size_t count_containing(std::string_view needle) const;
    void clear();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace engine::log

template <>
struct fmt::formatter<engine::log::detail::CappedText> : fmt::formatter<std::string_view> {
    auto format(engine::log::detail::CappedText value, fmt::format_context& ctx) const {
        std::string_view text = value.text;
        if (text.size() <= engine::log::MAX_LOGGED_VALUE_BYTES) return fmt::formatter<std::string_view>::format(text, ctx);
        std::size_t end = engine::log::MAX_LOGGED_VALUE_BYTES;
        // Back over continuation bytes, so the cut never splits a character.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        const std::string shown =
            fmt::format("{}\u2026 ({} more bytes)", text.substr(0, end), text.size() - end);
        return fmt::formatter<std::string_view>::format(shown, ctx);
    }
};
