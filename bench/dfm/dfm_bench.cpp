// Form-data reading speed: the 65 forms of a client start (about 3 MB of
// synthetic form text), a full language file, and hostile inputs that must
// stay near linear.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "yeln_dfm/archive.hpp"
#include "yeln_dfm/parser.hpp"
#include "yeln_dfm/resource.hpp"
#include "yeln_dfm/skin_config.hpp"

namespace {

// One form of roughly `target` bytes: a root with panels of controls, each
// with the kinds of lines real forms carry.
std::string synthetic_form(int form, std::size_t target) {
    // Opens the root object and leaves it open; the last line of the function writes the matching
    // end.
    std::string out = "object Form" + std::to_string(form) + ": TForm\r\n  Left = 120\r\n  Top = 80\r\n"
                      "  Width = 640\r\n  Height = 480\r\n  AnchorKind = [akCenter]\r\n"
                      "  Caption = \"Form " + std::to_string(form) + "\"\r\n";
    // Runs on across panels so that names stay unique within a form: Panel0 holds Btn0 to Btn11,
    // then Panel12 starts with Btn12.
    int control = 0;
    // The size is checked between panels only, so a form ends up longer than the target by as much
    // as one panel.
    while (out.size() < target) {
        out += "  object Panel" + std::to_string(control) + ": GUIPANEL\r\n    Left = 8\r\n    Top = " +
               std::to_string(control * 3) + "\r\n";
        for (int i = 0; i < 12; ++i, ++control) {
            const std::string n = std::to_string(control);
            // Each button mixes the cases a parser has to tell apart: escaped quotes followed by a
            // trailing comment, a fraction, a nested list, a block comment ahead of a property, a
            // bare call, and a braced data block split over two lines.
            out += "    object Btn" + n + ": GUIBUTTON\r\n"
                   "      Left = " + n + "\r\n      Top = 4.5\r\n      Width = 64\r\n      Height = 20\r\n"
                   "      Caption = \"Button \\\"" + n + "\\\"\" // shown text\r\n"
                   "      Visible = True\r\n      ComponentId = 21\r\n      Tag = " + n + "\r\n"
                   "      Font.Name = \"Tahoma\"\r\n"
                   "      Images = (\"interface/skin/btn.dds\", (0, 0, 64, 20), true)\r\n"
                   "      /* state images */ Hint = \"\"\r\n"
                   "      SetFocus()\r\n"
                   "      Data {0A0B0C0D\r\n        0E0F1011}\r\n"
                   "    end\r\n";
        }
        out += "  end\r\n";
    }
    return out + "end\r\n";
}

// The forms are built on the first call and kept in a static, so the benchmarks share one set.
// Callers fetch it before their loops, which keeps the building out of the timing.
const std::vector<std::string>& all_forms() {
    static const std::vector<std::string> forms = [] {
        std::vector<std::string> v;
        // Integer division gives each form a target of 48,395 bytes.
        for (int i = 0; i < 65; ++i) v.push_back(synthetic_form(i, 3 * 1024 * 1024 / 65));
        return v;
    }();
    return forms;
}

// Adds up the real lengths, because forms overshoot their target and the throughput would
// otherwise read too low.
std::size_t total_bytes(const std::vector<std::string>& forms) {
    std::size_t n = 0;
    for (const auto& f : forms) n += f.size();
    return n;
}

void BM_ParseAllForms(benchmark::State& state) {
    const auto& forms = all_forms();
    for (auto _ : state) {
        for (std::size_t i = 0; i < forms.size(); ++i) {
            // Views the string's characters as bytes without copying them.
            const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(forms[i].data()),
                                                      forms[i].size());
            // Pairs form i with path i, so the path list needs at least as many entries as there
            // are forms. Decoding the text is timed together with parsing.
            auto doc = yeln_dfm::parse_dfm_document(yeln_dfm::DFM_FORM_PATHS[i], yeln_dfm::decode_dfm_text(bytes));
            benchmark::DoNotOptimize(doc);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(forms)));
    // kIsRate divides the count by the elapsed time, which gives complete sets of 65 forms per
    // second.
    state.counters["form_sets"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseAllForms)->Unit(benchmark::kMillisecond);

void BM_LoadAllFromSource(benchmark::State& state) {
    yeln_dfm::InMemoryDfmFileSource source;
    const auto& forms = all_forms();
    // Filled before the loop under the same paths as the benchmark above, so the two can be
    // compared: this one adds the lookup in the source.
    for (std::size_t i = 0; i < forms.size(); ++i) source.add(yeln_dfm::DFM_FORM_PATHS[i], std::string_view(forms[i]));
    for (auto _ : state) benchmark::DoNotOptimize(yeln_dfm::load_all_dfm_documents(source));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(forms)));
}
BENCHMARK(BM_LoadAllFromSource)->Unit(benchmark::kMillisecond);

// Hostile lines: unbalanced quotes, parentheses and deep lists.
void BM_ParseHostileForm(benchmark::State& state) {
    std::string text = "object F: T\n";
    // Opens 200,000 parentheses and closes none, so a parser that recursed once per level would go
    // just as deep.
    text += "A = " + std::string(200000, '(') + "\n";
    // Nine characters repeated 20,000 times without a line break make one line of 180,000, in
    // which brackets keep falling inside and outside quotes. Rescanning the line from each quote
    // would take quadratic time.
    for (int i = 0; i < 20000; ++i) text += "\"(\"{\"}=\"(";
    // A call with nothing but commas, so its argument list is long while each argument is empty.
    text += "\nB(" + std::string(100000, ',') + ")\nend\n";
    for (auto _ : state) benchmark::DoNotOptimize(yeln_dfm::parse_dfm_document("P", text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseHostileForm)->Unit(benchmark::kMillisecond);

void BM_SkinConfig(benchmark::State& state) {
    std::string text;
    // The table is collected apart and appended last, so each alias it names is already defined
    // earlier in the text.
    std::string table = "local ImageRectTable = {\n";
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(i);
        text += "local Rect" + n + " = [\n";
        // Nine pieces in each of 400 lists make 3,600 rectangles, each followed by a comment to
        // skip.
        for (int k = 0; k < 9; ++k) text += "  SQRECT(" + std::to_string(k) + ", 0, 16, 16), // piece\n";
        // Adds a step to each lookup: Image7 names Alias7, which names Rect7, which holds the
        // rectangles.
        text += "];\nlocal Alias" + n + " = Rect" + n + ";\n";
        table += "  Image" + n + " = Alias" + n + ",\n";
    }
    text += table + "};\n";
    for (auto _ : state) benchmark::DoNotOptimize(yeln_dfm::parse_skin_config_text(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SkinConfig)->Unit(benchmark::kMillisecond);

void BM_SkinConfigHostile(benchmark::State& state) {
    std::string text;
    // Opens a list and a call 50,000 times and closes neither. A search for the closing bracket
    // that ran to the end of the text each time would be quadratic.
    for (int i = 0; i < 50000; ++i) text += "local a = [ SQRECT(";
    // The table the parser looks for comes after all those open lists and is itself 100,001 braces
    // deep with no end.
    text += "local ImageRectTable = {" + std::string(100000, '{');
    for (auto _ : state) benchmark::DoNotOptimize(yeln_dfm::parse_skin_config_text(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SkinConfigHostile)->Unit(benchmark::kMillisecond);

// A language file of 380 sections and about 14,000 entries.
void BM_LanguageXml(benchmark::State& state) {
    // The text starts with a UTF-8 byte order mark, which has to be passed over before the XML
    // declaration.
    std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<message>\n";
    for (int s = 0; s < 380; ++s) {
        const std::string name = "section" + std::to_string(s);
        text += "<" + name + ">\n";
        // 380 sections of 37 entries give 14,060 in all.
        for (int i = 0; i < 37; ++i) {
            char tag[24];
            // Pads to four digits, from index0000 to index0036, which fits the buffer with room to
            // spare.
            std::snprintf(tag, sizeof tag, "index%04d", i);
            // Inside CDATA the ampersand sequence is plain text under XML rules, so it is not an
            // entity there.
            text += std::string("  <") + tag + "><![CDATA[Some interface text &amp; more " + std::to_string(i) + "]]></" +
                    tag + ">\n";
        }
        text += "</" + name + ">\n";
    }
    text += "</message>\n";
    for (auto _ : state) benchmark::DoNotOptimize(yeln_dfm::parse_language_xml(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LanguageXml)->Unit(benchmark::kMillisecond);

void BM_LanguageXmlHostile(benchmark::State& state) {
    std::string body;
    // No closing tag fits its opening one: for 7 the text is <t7></7&, without the t and the final
    // bracket. Looking for each match through the rest of the text would be quadratic.
    for (int i = 0; i < 100000; ++i) body += "<t" + std::to_string(i) + "></" + std::to_string(i) + "&";
    // The outer tags are well formed, so the parser gets as far as the broken entries.
    const std::string text = "<message><s>" + body + "</s></message>";
    for (auto _ : state) benchmark::DoNotOptimize(yeln_dfm::parse_language_xml(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LanguageXmlHostile)->Unit(benchmark::kMillisecond);

}  // namespace
