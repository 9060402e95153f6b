/*
 * Builds one GLSL source from named modules by expanding `#import` and resolving `#ifdef` and
 * `#ifndef` against a table of defs. ShaderComposer keeps the module texts; compose() hands them
 * to a Composition that lives for one call and walks the entry module line by line, recursing at
 * imports. Lines that are consumed or disabled still produce a newline, and `#line` directives
 * carry a module index, so compiler messages keep the module's own line numbers.
 * map_compiler_log() later turns that index back into a name, using the module list returned with
 * the text.
 */
#include "engine/gpu/shader_composer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace engine::gpu {

namespace {

bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view strip_blank(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Drops a trailing `//` comment so that `#endif // FOO` is accepted.
std::string_view strip_line_comment(std::string_view s) {
    auto at = s.find("//");
    return strip_blank(at == std::string_view::npos ? s : s.substr(0, at));
}

bool is_identifier(std::string_view s) {
    if (s.empty() || !is_ident_start(s.front())) return false;
    return std::all_of(s.begin(), s.end(), is_ident_char);
}

// The views point into `text`, which must outlive them. A final newline adds no empty line:
// "a\nb\n" gives two lines, while "a\n\nb" gives three.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

// One open `#ifdef` or `#ifndef`. `parent_active` remembers whether the surrounding text is
// enabled, so that `#else` cannot switch on a branch inside a disabled one.
struct Conditional {
    bool parent_active;
    bool taken;  // the branch currently open is active
    bool seen_else;
    std::uint32_t line;
};

// State for a single composition. run() moves the text, order and defs out at the end, so an
// object serves one run.
class Composition {
public:
    Composition(const std::map<std::string, std::string, std::less<>>& modules, const std::vector<ShaderDef>& defs)
        : modules_(modules) {
        // A name given twice keeps its last value.
        for (const ShaderDef& d : defs) defs_[d.name] = d.value;
    }

    std::expected<ComposedShader, ComposeError> run(std::string_view entry) {
        for (const auto& [name, value] : defs_) {
            if (!is_identifier(name))
                return std::unexpected(ComposeError{ComposeErrorKind::InvalidName, std::string(entry), 0,
                                                    fmt::format("invalid shader def name `{}`", name)});
        }
        // GLSL wants `#version` ahead of everything else, so it is written before the defs and
        // modules.
        out_ = "#version 450 core\n";
        for (const auto& [name, value] : defs_) {
            // A def without a value gets no `#define`: it is visible to the conditionals resolved
            // here but not to the GLSL compiler.
            if (!value.empty()) out_ += fmt::format("#define {} {}\n", name, value);
        }
        if (auto r = include(entry, "", 0); !r) return std::unexpected(r.error());
        ComposedShader result;
        result.text = std::move(out_);
        result.modules = std::move(order_);
        result.defs = std::move(defs_);
        return result;
    }

private:
    // Appends one module to `out_`, recursing for its imports. An empty `from` marks the entry
    // module, which has no importing line to blame in an error.
    std::expected<void, ComposeError> include(std::string_view name, std::string_view from, std::uint32_t from_line) {
        auto found = modules_.find(name);
        if (found == modules_.end()) {
            if (from.empty())
                return fail(ComposeErrorKind::MissingModule, name, 0, fmt::format("no shader module named `{}`", name));
            return fail(ComposeErrorKind::MissingModule, from, from_line,
                        fmt::format("imports unknown module `{}`", name));
        }
        // This test must come before the one on `order_`, because a module still being expanded is
        // in both lists. If a imports b and b imports a, the message reads "a -> b -> a".
        if (std::find(stack_.begin(), stack_.end(), name) != stack_.end()) {
            std::string chain;
            for (const std::string& s : stack_) chain += s + " -> ";
            chain += name;
            return fail(ComposeErrorKind::ImportCycle, from, from_line, fmt::format("import cycle {}", chain));
        }
        if (std::find(order_.begin(), order_.end(), name) != order_.end()) return {};  // already included once
        if (stack_.size() >= MAX_IMPORT_DEPTH)
            return fail(ComposeErrorKind::ImportTooDeep, from, from_line,
                        fmt::format("imports nest deeper than {}", MAX_IMPORT_DEPTH));

        // The position in `order_` becomes the source number in `#line`. It is fixed before any
        // import is expanded, so the importing module has a lower number than the modules it pulls
        // in first.
        const std::size_t index = order_.size();
        order_.push_back(found->first);
        stack_.push_back(found->first);
        out_ += fmt::format("#line 1 {}\n", index);

        std::vector<Conditional> conds;
        const auto lines = split_lines(found->second);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto line_no = static_cast<std::uint32_t>(i + 1);
            const bool active = conds.empty() || conds.back().taken;
            std::string_view body = strip_blank(lines[i]);
            // Ordinary text. A disabled line is replaced by its newline alone, which keeps the
            // later line numbers right.
            if (body.empty() || body.front() != '#') {
                if (active) out_ += lines[i];
                out_ += '\n';
                continue;
            }
            body = strip_blank(body.substr(1));
            std::size_t kw_end = 0;
            while (kw_end < body.size() && is_ident_char(body[kw_end])) ++kw_end;
            const std::string_view keyword = body.substr(0, kw_end);
            const std::string_view rest = strip_blank(body.substr(kw_end));
            const std::string_view module = found->first;

            if (keyword.empty() && strip_line_comment(rest).empty()) {
                out_ += '\n';  // the null directive
            } else if (keyword == "ifdef" || keyword == "ifndef") {
                std::string_view def = strip_line_comment(rest);
                if (!is_identifier(def))
                    return fail(ComposeErrorKind::BadDirective, module, line_no,
                                fmt::format("`#{}` needs one shader def name", keyword));
                // `defs_` is shared by the whole run, so a `#define` met earlier, even in an
                // imported module, counts here.
                const bool has = defs_.contains(std::string(def));
                conds.push_back({active, active && (keyword == "ifdef" ? has : !has), false, line_no});
                out_ += '\n';
            } else if (keyword == "else" || keyword == "endif") {
                if (!strip_line_comment(rest).empty())
                    return fail(ComposeErrorKind::BadDirective, module, line_no,
                                fmt::format("unexpected text after `#{}`", keyword));
                if (conds.empty())
                    return fail(ComposeErrorKind::UnbalancedConditional, module, line_no,
                                fmt::format("`#{}` without `#ifdef` or `#ifndef`", keyword));
                if (keyword == "else") {
                    Conditional& c = conds.back();
                    if (c.seen_else)
                        return fail(ComposeErrorKind::UnbalancedConditional, module, line_no,
                                    "second `#else` for one conditional");
                    c.seen_else = true;
                    // In an enabled parent the branch flips; in a disabled parent it stays off
                    // whatever the first branch was.
                    c.taken = c.parent_active && !c.taken;
                } else {
                    conds.pop_back();
                }
                out_ += '\n';
            } else if (!active) {
                out_ += '\n';  // other directives inside a disabled branch are not looked at
            } else if (keyword == "import") {
                std::string_view target = strip_line_comment(rest);
                // Quotes around the name are optional. The size test keeps a lone quote from being
                // taken as both ends.
                if (target.size() >= 2 && target.front() == '"' && target.back() == '"')
                    target = target.substr(1, target.size() - 2);
                if (!is_valid_module_name(target))
                    return fail(ComposeErrorKind::BadDirective, module, line_no,
                                fmt::format("`#import` needs a module name, got `{}`", target));
                if (auto r = include(target, module, line_no); !r) return r;
                out_ += fmt::format("#line {} {}\n", line_no + 1, index);
            } else if (keyword == "define" || keyword == "undef") {
                std::size_t name_end = 0;
                while (name_end < rest.size() && is_ident_char(rest[name_end])) ++name_end;
                const std::string name(rest.substr(0, name_end));
                if (!is_identifier(name))
                    return fail(ComposeErrorKind::BadDirective, module, line_no,
                                fmt::format("`#{}` needs a name", keyword));
                if (keyword == "define") {
                    std::string_view value = rest.substr(name_end);
                    // A function-like macro only makes the name known.
                    defs_[name] = (!value.empty() && value.front() == '(') ? std::string()
                                                                            : std::string(strip_line_comment(value));
                } else {
                    defs_.erase(name);
                }
                // The directive also goes to the GLSL compiler, which does the actual macro
                // expansion; `defs_` merely follows which names exist.
                out_ += lines[i];
                out_ += '\n';
            } else if (keyword == "version") {
                out_ += '\n';  // the composer writes the one version line itself
            } else if (keyword == "extension" || keyword == "pragma" || keyword == "error") {
                out_ += lines[i];
                out_ += '\n';
            } else {
                return fail(ComposeErrorKind::BadDirective, module, line_no,
                            fmt::format("unsupported directive `#{}`", keyword));
            }
        }
        // Reports the opening line of the innermost conditional left open. Conditionals are
        // counted per module, so one cannot be opened in one module and closed in another.
        if (!conds.empty())
            return fail(ComposeErrorKind::UnbalancedConditional, found->first, conds.back().line,
                        "conditional is never closed with `#endif`");
        stack_.pop_back();
        return {};
    }

    static std::unexpected<ComposeError> fail(ComposeErrorKind kind, std::string_view module, std::uint32_t line,
                                              std::string detail) {
        return std::unexpected(ComposeError{kind, std::string(module), line, std::move(detail)});
    }

    const std::map<std::string, std::string, std::less<>>& modules_;
    std::map<std::string, std::string> defs_;
    std::vector<std::string> order_;
    std::vector<std::string> stack_;
    std::string out_;
};

}  // namespace

std::string ComposeError::message() const {
    if (line == 0) return fmt::format("{}: {}", module, detail);
    return fmt::format("{}:{}: {}", module, line, detail);
}

// Accepts identifiers joined by `::`. "a::b" passes; "a::", "::a" and "a:b" fail, because an empty
// or non-identifier part is rejected.
bool is_valid_module_name(std::string_view name) {
    if (name.empty()) return false;
    std::size_t pos = 0;
    while (true) {
        std::size_t end = name.find("::", pos);
        std::string_view part = name.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!is_identifier(part)) return false;
        if (end == std::string_view::npos) return true;
        pos = end + 2;
    }
}

std::expected<void, ComposeError> ShaderComposer::add_module(std::string_view name, std::string source) {
    if (!is_valid_module_name(name))
        return std::unexpected(
            ComposeError{ComposeErrorKind::InvalidName, std::string(name), 0, "invalid shader module name"});
    // Adding a name again replaces its source.
    modules_.insert_or_assign(std::string(name), std::move(source));
    return {};
}

bool ShaderComposer::has_module(std::string_view name) const { return modules_.find(name) != modules_.end(); }

std::expected<ComposedShader, ComposeError> ShaderComposer::compose(std::string_view entry,
                                                                    const std::vector<ShaderDef>& defs) const {
    return Composition(modules_, defs).run(entry);
}

// Rewrites a leading source number as a module name: with "util" at index 1, "1:12: error" becomes
// "util:12: error". Lines without such a prefix, or with an index beyond the list, pass through
// unchanged.
std::string map_compiler_log(std::string_view log, const std::vector<std::string>& modules) {
    std::string out;
    for (std::string_view line : split_lines(log)) {
        std::size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
        // Six digits at most keeps the index arithmetic far from overflow.
        if (digits > 0 && digits <= 6 && digits < line.size() && line[digits] == ':') {
            std::size_t index = 0;
            for (std::size_t i = 0; i < digits; ++i) index = index * 10 + static_cast<std::size_t>(line[i] - '0');
            if (index < modules.size()) {
                out += modules[index];
                out += line.substr(digits);
                out += '\n';
                continue;
            }
        }
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace engine::gpu
