/*
 * Reads a source tree and lists the texts it asks for through a fixed set of look-up functions,
 * each with its store, section, key, English default and place. Each .cpp and .h file is first
 * turned into tokens, with comments dropped and literals decoded. Passes over all the files then
 * gather text constants, next the object names of windows, and last the calls, since each pass
 * needs what the one before it found. Calls are matched by token patterns, not by parsing C++. A
 * look-up whose section, id or default can't be worked out from the source is listed by its place
 * as computed instead of being guessed.
 */
#include "TextUses.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace kivo::test {

namespace fs = std::filesystem;

namespace {

// The cast matters where char is signed: a byte of 0x80 or more, as in UTF-8 text, would reach
// isalpha as a negative value, which is undefined.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Worked example: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the body of an ordinary string literal starting after its quote;
// `i` ends after the closing quote.
std::string DecodeLiteral(const std::string& s, std::size_t& i, int& line) {
    // `i` must stand just after the opening quote. An unterminated literal ends with the input,
    // and `line` moves on past every newline consumed, so tokens after a multi-line literal keep
    // their right line.
    std::string out;
    while (i < s.size() && s[i] != '"') {
        char c = s[i++];
        if (c == '\n') ++line;
        // A backslash that is the very last character has nothing to escape and is kept as it
        // stands.
        if (c != '\\' || i >= s.size()) {
            out += c;
            continue;
        }
        char e = s[i++];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
            unsigned v = static_cast<unsigned>(e - '0');
            // An octal escape has at most three digits, the first already in `e`: \101 gives 1,
            // then 8, then 65, which is 'A'. A fourth digit is ordinary text.
            for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) v = v * 8 + (s[i++] - '0');
            out += static_cast<char>(v);
            break;
        }
        case 'x': {
            unsigned v = 0;
            // Unlike the octal form, this takes hexadecimal digits for as long as they follow, as
            // the language does; \x41 gives 4 * 16 + 1 = 65.
            while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])))
                v = v * 16 + static_cast<unsigned>(std::stoi(std::string(1, s[i++]), nullptr, 16));
            out += static_cast<char>(v);
            break;
        }
        case 'u': case 'U': {
            const std::size_t n = e == 'u' ? 4 : 8;
            AppendUtf8(out, std::stoul(s.substr(i, n), nullptr, 16));
            i += n;
            break;
        }
        case '\n': ++line; break;  // line continuation
        default: out += e; break;  // \\ \" \' \?
        }
    }
    if (i < s.size()) ++i;
    return out;
}

std::string ReadAll(const fs::path& p) {
    // Binary mode keeps the bytes as they are; the carriage return of a CRLF ending is later
    // skipped as white space. A file that can't be opened reads as empty and so yields no tokens.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using Tokens = std::vector<SrcToken>;

// A value an argument stands for, when it can be known from the source.
struct ArgValue {
    // While this is false the other fields carry no meaning. When it is true, isNumber tells
    // whether `number` or `text` holds the value.
    bool known = false;
    bool isNumber = false;
    long long number = 0;
    std::string text;
};

// How a look-up function takes its arguments.
struct LookupFn {
    TextStore store;
    int sectionArg;  // -1: "Global value"
    int idArg;       // number, or the component name for GetCaption
    int defArg;
    bool byName;
};

// Argument positions count from 0. GetGlobalSysMsg takes no section, so its id and default stand
// one place earlier than in the others. A new look-up function needs only a row here, provided its
// arguments fit this layout.
const std::map<std::string, LookupFn>& LookupFns() {
    static const std::map<std::string, LookupFn> fns = {
        {"GetMsg", {TextStore::Message, 0, 1, 2, false}},
        {"GetFormMsg", {TextStore::Message, 0, 1, 2, false}},
        {"GetSysMsg", {TextStore::SysMessage, 0, 1, 2, false}},
        {"GetGlobalSysMsg", {TextStore::SysMessage, -1, 0, 1, false}},
        {"GetCaptionMsg", {TextStore::Caption, 0, 1, 2, false}},
        {"GetCaption", {TextStore::Caption, 0, 1, 2, true}},
    };
    return fns;
}

// A helper of one file that only forwards to a look-up: for each argument of
// the look-up, the helper's parameter it passes on, or the value it fixes.
struct Wrapper {
    std::string fn;
    // This and `fixed` run in parallel, one entry for each argument of the look-up. A helper M(id,
    // d) that returns GetMsg("Scope", id, d) has param {-1, 0, 1}, and only fixed[0], "Scope", is
    // used.
    std::vector<int> param;        // -1: fixed
    std::vector<ArgValue> fixed;
};

struct FileInfo {
    fs::path path;
    std::string rel;
    Tokens tokens;
    std::map<std::string, std::string> constants;
    // Names that were given two different texts in this file. The entry in `constants` then holds
    // just the first of them and must not be used.
    std::set<std::string> ambiguous;
};

// Excluding strings keeps a literal such as "const" or "(" from passing for the keyword or the
// bracket it spells.
bool Is(const SrcToken& t, const char* text) { return t.text == text && t.kind != SrcToken::String; }

// Index of the token that closes the bracket opened at `open`, or tokens.size().
std::size_t Closing(const Tokens& t, std::size_t open) {
    const std::string o = t[open].text;
    const std::string c = o == "(" ? ")" : o == "{" ? "}" : "]";
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i) {
        // Decoded strings have lost their quotes, so a literal "(" would otherwise count as a
        // bracket. Only brackets of the opening kind are counted.
        if (t[i].kind == SrcToken::String) continue;
        if (t[i].text == o) ++depth;
        if (t[i].text == c && --depth == 0) return i;
    }
    return t.size();
}

// The top-level comma-separated arguments between `open` and its closing bracket.
std::vector<Tokens> Arguments(const Tokens& t, std::size_t open, std::size_t close) {
    std::vector<Tokens> args;
    Tokens cur;
    int depth = 0;
    for (std::size_t i = open + 1; i < close; ++i) {
        const SrcToken& k = t[i];
        if (k.kind == SrcToken::Punct) {
            if (k.text == "(" || k.text == "[" || k.text == "{") ++depth;
            if (k.text == ")" || k.text == "]" || k.text == "}") --depth;
            if (k.text == "," && depth == 0) {
                args.push_back(cur);
                cur.clear();
                continue;
            }
        }
        cur.push_back(k);
    }
    // Tells `f()` from `f(a, )`: the first has no arguments, while the second has two, the last of
    // them empty, which later evaluates to unknown.
    if (!cur.empty() || !args.empty()) args.push_back(cur);
    return args;
}

// Holds what is shared between the passes: the tokens of each file, the constants of the whole
// tree and the window names. Run empties the result into its return value and leaves the rest
// filled, so one Scanner serves one run.
class Scanner {
public:
    explicit Scanner(const std::string& srcDir) : m_root(srcDir) {}

    TextScan Run() {
        for (const auto& e : fs::recursive_directory_iterator(m_root)) {
            if (!e.is_regular_file()) continue;
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            FileInfo f;
            f.path = e.path();
            f.rel = fs::relative(e.path(), m_root).generic_string();
            f.tokens = TokenizeSource(ReadAll(e.path()));
            m_files.push_back(std::move(f));
        }
        // Directory iteration has no specified order. Sorting by relative path fixes the order of
        // the results and also which file's value comes first when a global name is remembered.
        std::sort(m_files.begin(), m_files.end(), [](const FileInfo& a, const FileInfo& b) { return a.rel < b.rel; });
        // The order of these loops is needed: a window's name may be given through a constant,
        // possibly of another file, and `this` in a look-up needs the window names of every file.
        for (FileInfo& f : m_files) CollectConstants(f);
        for (FileInfo& f : m_files) CollectFormNames(f);
        for (FileInfo& f : m_files) ScanFile(f);
        return std::move(m_out);
    }

private:
    // `name = "text";` and `name[] = "text";` of a const or constexpr text.
    void CollectConstants(FileInfo& f) {
        const Tokens& t = f.tokens;
        for (std::size_t i = 0; i + 2 < t.size(); ++i) {
            if (t[i].kind != SrcToken::Ident) continue;
            std::size_t j = i + 1;
            if (Is(t[j], "[") && j + 1 < t.size() && Is(t[j + 1], "]")) j += 2;
            if (j >= t.size() || !(Is(t[j], "=") || Is(t[j], "{"))) continue;
            std::size_t k = j + 1;
            std::string value;
            bool any = false;
            while (k < t.size() && t[k].kind == SrcToken::String) value += t[k++].text, any = true;
            // The text must be the whole initializer. With `= "a" + x;` the next token is "+", so
            // the name is not taken. A comparison `name == "a"` fails earlier, because the
            // tokenizer splits == into two "=" tokens and no string follows the first.
            if (!any || k >= t.size() || !(Is(t[k], ";") || Is(t[k], "}"))) continue;
            bool isConst = false;
            // Looks back over at most 12 tokens for const or constexpr, stopping where the
            // declaration must have begun. The comma is such a stop too, so a second name in one
            // declaration doesn't inherit the const of the first.
            for (std::size_t b = i; b > 0 && b + 12 > i; --b) {
                const SrcToken& k = t[b - 1];
                if (Is(k, ";") || Is(k, "{") || Is(k, "}") || Is(k, "(") || Is(k, ",")) break;
                if (Is(k, "const") || Is(k, "constexpr")) isConst = true;
            }
            if (!isConst) continue;
            // Kept twice on purpose: the file's own value wins when a name is evaluated, and the
            // tree-wide one serves files that only use a constant defined elsewhere.
            Remember(f.constants, f.ambiguous, t[i].text, value);
            Remember(m_globalConstants, m_globalAmbiguous, t[i].text, value);
        }
    }

    static void Remember(std::map<std::string, std::string>& into, std::set<std::string>& ambiguous,
                         const std::string& name, const std::string& value) {
        // Repeating the same text is harmless. A different text leaves the first in place and
        // marks the name, which Evaluate then refuses.
        auto it = into.find(name);
        if (it == into.end())
            into[name] = value;
        else if (it->second != value)
            ambiguous.insert(name);
    }

    // The object name a window's constructor gives itself.
    void CollectFormNames(FileInfo& f) {
        const Tokens& t = f.tokens;
        for (std::size_t i = 0; i + 3 < t.size(); ++i) {
            if (t[i].kind != SrcToken::Ident || !Is(t[i + 1], "::") || t[i + 2].text != t[i].text || !Is(t[i + 3], "("))
                continue;
            // Starts at the constructor's parameter list and looks at most 600 tokens ahead. The
            // first setObjectName call decides, and the search ends there even if its argument
            // isn't a known text.
            for (std::size_t k = i + 3; k + 3 < t.size() && k < i + 600; ++k) {
                if (t[k].text != "setObjectName" || !Is(t[k + 1], "(")) continue;
                const std::size_t close = Closing(t, k + 1);
                const auto args = Arguments(t, k + 1, close);
                if (args.size() == 1) {
                    ArgValue v = Evaluate(f, args[0], "");
                    if (v.known && !v.isNumber) m_formOf[t[i].text] = v.text;
                }
                break;
            }
        }
    }

    ArgValue Evaluate(const FileInfo& f, const Tokens& arg, const std::string& cls) const {
        ArgValue v;
        // Anything not recognised below stays unknown, including an expression such as -1, which
        // is two tokens, or a call that returns a text.
        if (arg.empty()) return v;
        if (arg.size() == 1 && arg[0].kind == SrcToken::Number) {
            try {
                std::string n = arg[0].text;
                n.erase(std::remove(n.begin(), n.end(), '\''), n.end());
                std::size_t used = 0;
                // Base 0 reads 0x10 as 16 and 010 as 8, as the compiler does. All characters must
                // be used: for 1.5 stoll stops after one of three, so the value stays unknown. A
                // number too large throws before `known` is set and is unknown as well.
                v.number = std::stoll(n, &used, 0);
                v.known = v.isNumber = used == n.size();
            } catch (...) {
            }
            return v;
        }
        if (std::all_of(arg.begin(), arg.end(), [](const SrcToken& k) { return k.kind == SrcToken::String; })) {
            // Adjacent literals are joined, as the compiler does, so a default text split over
            // several lines compares as one.
            for (const auto& k : arg) v.text += k.text;
            v.known = true;
            return v;
        }
        if (arg.size() == 1 && arg[0].kind == SrcToken::Ident) {
            const std::string& name = arg[0].text;
            if (name == "this") {
                auto it = m_formOf.find(cls);
                if (it != m_formOf.end()) v.known = true, v.text = it->second;
                return v;
            }
            // With kTitle as "A" in one file and "B" in another, each file sees its own text and a
            // third file sees none. A name ambiguous within its file is ambiguous globally too,
            // since both maps were fed the same values, so the fallback can't bring it back.
            if (auto it = f.constants.find(name); it != f.constants.end() && !f.ambiguous.count(name)) {
                v.known = true, v.text = it->second;
            } else if (auto g = m_globalConstants.find(name);
                       g != m_globalConstants.end() && !m_globalAmbiguous.count(name)) {
                v.known = true, v.text = g->second;
            }
        }
        return v;
    }

    struct Branches {
        std::string cond;
        Tokens yes, no;
    };
    // The parts of an argument `cond ? yes : no` (at its top level).
    static std::optional<Branches> Conditional(const Tokens& a) {
        int depth = 0;
        std::size_t q = a.size(), colon = a.size();
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].kind != SrcToken::Punct) continue;
            const std::string& x = a[i].text;
            if (x == "(" || x == "[" || x == "{") ++depth;
            if (x == ")" || x == "]" || x == "}") --depth;
            if (depth != 0) continue;
            // Takes the first top-level ? and the first : after it. A scope operator can't be
            // mistaken for the colon, as the tokenizer makes :: one token. In `a ? b : c ? d : e`
            // the rest `c ? d : e` becomes the no part, which evaluates to unknown.
            if (x == "?" && q == a.size()) q = i;
            else if (x == ":" && q != a.size() && colon == a.size()) colon = i;
        }
        if (q == a.size() || colon == a.size()) return std::nullopt;
        Branches b;
        // The condition is kept as its tokens joined by spaces, so two arguments test the same
        // condition when their tokens agree, whatever their spacing.
        for (std::size_t i = 0; i < q; ++i) b.cond += a[i].text + " ";
        b.yes.assign(a.begin() + static_cast<long>(q) + 1, a.begin() + static_cast<long>(colon));
        b.no.assign(a.begin() + static_cast<long>(colon) + 1, a.end());
        return b;
    }

    // A helper defined at `nameAt` (its name token) whose body only returns a look-up.
    std::optional<Wrapper> WrapperAt(const FileInfo& f, std::size_t nameAt, std::size_t& bodyCall,
                                     const std::string& cls) const {
        const Tokens& t = f.tokens;
        const std::size_t open = nameAt + 1;
        const std::size_t close = Closing(t, open);
        if (close >= t.size()) return std::nullopt;
        std::size_t b = close + 1;
        if (b < t.size() && Is(t[b], "const")) ++b;
        if (b >= t.size() || !Is(t[b], "{")) return std::nullopt;
        const std::size_t end = Closing(t, b);
        // Keeps out long functions and bodies that do something before returning. A mere
        // declaration or a call has already been turned away, as no brace follows its closing
        // bracket.
        if (end >= t.size() || end - b > 60 || b + 1 >= end || !Is(t[b + 1], "return")) return std::nullopt;
        // The parameters' names: the last name of each parameter before a default.
        std::vector<std::string> params;
        for (const Tokens& p : Arguments(t, open, close)) {
            std::string name;
            for (const auto& k : p) {
                if (Is(k, "=")) break;
                if (k.kind == SrcToken::Ident) name = k.text;
            }
            params.push_back(name);
        }
        std::size_t call = t.size();
        for (std::size_t k = b + 1; k < end; ++k)
            if (t[k].kind == SrcToken::Ident && LookupFns().count(t[k].text) && k + 1 < end && Is(t[k + 1], "(")) {
                if (call != t.size()) return std::nullopt;  // two look-ups: not a plain forward
                call = k;
            }
        if (call == t.size()) return std::nullopt;
        const std::size_t cclose = Closing(t, call + 1);
        Wrapper w;
        w.fn = t[call].text;
        for (const Tokens& a : Arguments(t, call + 1, cclose)) {
            int p = -1;
            if (a.size() == 1 && a[0].kind == SrcToken::Ident)
                for (std::size_t q = 0; q < params.size(); ++q)
                    if (params[q] == a[0].text) p = static_cast<int>(q);
            w.param.push_back(p);
            w.fixed.push_back(p < 0 ? Evaluate(f, a, cls) : ArgValue{});
            // An argument that is neither a bare parameter nor a known value, such as `id + 1`,
            // can't be filled in at the call sites, so the function isn't treated as a helper and
            // its inner look-up is judged where it stands.
            if (p < 0 && !w.fixed.back().known) return std::nullopt;
        }
        // A helper that passes on none of its parameters is a text of its own:
        // its look-up is read where it stands.
        if (std::all_of(w.param.begin(), w.param.end(), [](int p) { return p < 0; })) return std::nullopt;
        bodyCall = call;
        return w;
    }

    void ScanFile(const FileInfo& f) {
        const Tokens& t = f.tokens;
        // Filled while the tokens are walked, so a helper is known only to calls after its
        // definition and only within its own file. A later helper of the same name replaces the
        // earlier one.
        std::map<std::string, Wrapper> wrappers;
        std::string cls;
        std::size_t skipCall = 0;  // the forwarding look-up inside a helper
        // One forward walk in which `cls` follows the latest `Class::name(` of a known window; it
        // is what `this` stands for in the arguments that come after.
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i].kind != SrcToken::Ident) continue;
            if (i + 3 < t.size() && Is(t[i + 1], "::") && t[i + 2].kind == SrcToken::Ident && Is(t[i + 3], "(") &&
                m_formOf.count(t[i].text))
                cls = t[i].text;
            if (!Is(t[i + 1], "(") || (skipCall != 0 && i == skipCall)) continue;
            const std::string& name = t[i].text;
            const bool lookup = LookupFns().count(name) != 0;
            const bool wrapped = wrappers.count(name) != 0;
            // A definition: a type name before the function's name.
            const bool declared = i > 0 && (t[i - 1].kind == SrcToken::Ident || Is(t[i - 1], "&") || Is(t[i - 1], "*") ||
                                            Is(t[i - 1], ">")) &&
                                  !Is(t[i - 1], "return") && !Is(t[i - 1], "throw") && !Is(t[i - 1], "else") &&
                                  !Is(t[i - 1], "case") && !Is(t[i - 1], "do") && !Is(t[i - 1], "co_return");
            if (declared) {
                std::size_t call = 0;
                if (auto w = WrapperAt(f, i, call, cls); w && !lookup) {
                    wrappers[name] = *w;
                    // The look-up inside the helper has parameters for arguments and would be
                    // listed as computed. It is passed over here and recorded at each call of the
                    // helper with the real values.
                    skipCall = call;
                }
                continue;
            }
            if (!lookup && !wrapped) continue;
            const std::size_t close = Closing(t, i + 1);
            const auto args = Arguments(t, i + 1, close);
            const std::string where = f.rel + ":" + std::to_string(t[i].line);
            // `c ? a : b` in the arguments: the call once for each branch,
            // when every such argument tests the same condition.
            std::string cond;
            bool oneCondition = true;
            for (const Tokens& a : args)
                if (auto c = Conditional(a)) {
                    if (!cond.empty() && c->cond != cond) oneCondition = false;
                    cond = c->cond;
                }
            // Two different conditions could pair the branches in ways the code never does, so
            // nothing is recorded but the place.
            if (!oneCondition) {
                m_out.computed.push_back(where);
                continue;
            }
            // For GetMsg("S", on ? 1 : 2, on ? "On" : "Off") the first round records key 1 with
            // "On" and the second key 2 with "Off". Arguments without a condition evaluate alike
            // in both rounds. If neither round can be resolved, the place is listed twice.
            for (int branch = 0; branch < (cond.empty() ? 1 : 2); ++branch) {
                auto value = [&](const Tokens& a) {
                    const auto c = Conditional(a);
                    return Evaluate(f, c ? (branch == 0 ? c->yes : c->no) : a, cls);
                };
                std::vector<ArgValue> values;
                if (lookup) {
                    for (const Tokens& a : args) values.push_back(value(a));
                    Record(name, values, where);
                    continue;
                }
                const Wrapper& w = wrappers[name];
                for (std::size_t k = 0; k < w.param.size(); ++k) {
                    const int p = w.param[k];
                    if (p < 0)
                        values.push_back(w.fixed[k]);
                    else
                        values.push_back(static_cast<std::size_t>(p) < args.size() ? value(args[p]) : ArgValue{});
                }
                Record(w.fn, values, where);
            }
        }
    }

    void Record(const std::string& fn, const std::vector<ArgValue>& v, const std::string& where) {
        const LookupFn& l = LookupFns().at(fn);
        // A position beyond the arguments given yields an unknown value, so a look-up called with
        // too few arguments ends up as computed and doesn't read past the vector.
        auto arg = [&](int k) { return k >= 0 && static_cast<std::size_t>(k) < v.size() ? v[k] : ArgValue{}; };
        const ArgValue section = l.sectionArg < 0 ? ArgValue{true, false, 0, "Global value"} : arg(l.sectionArg);
        const ArgValue id = arg(l.idArg);
        const ArgValue def = arg(l.defArg);
        // The kind of the id must fit the function: a component name for GetCaption, a number for
        // the others.
        const bool idOk = id.known && (l.byName ? !id.isNumber : id.isNumber);
        if (!section.known || section.isNumber || !idOk || !def.known || def.isNumber) {
            m_out.computed.push_back(where);
            return;
        }
        TextUse u;
        u.store = l.store;
        u.section = section.text;
        // GetCaption with component "bbRun" gives the key "bbRun.Cap", while the name "Cap" stays
        // as it is. A numeric id is written in decimal, so 0x10 and 16 give the same key "16".
        u.key = l.byName ? (id.text == "Cap" ? "Cap" : id.text + ".Cap") : std::to_string(id.number);
        u.english = def.text;
        u.where = where;
        m_out.uses.push_back(u);
    }

    fs::path m_root;
    std::vector<FileInfo> m_files;
    std::map<std::string, std::string> m_globalConstants;
    std::set<std::string> m_globalAmbiguous;
    std::map<std::string, std::string> m_formOf;  // class name -> object name
    TextScan m_out;
};

}  // namespace

std::vector<SrcToken> TokenizeSource(const std::string& s) {
    std::vector<SrcToken> out;
    int line = 1;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\n') {
            ++line, ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const std::size_t e = s.find("*/", i + 2);
            const std::size_t stop = e == std::string::npos ? s.size() : e + 2;
            // Newlines inside a block comment still count, or every later place would be reported
            // too high up in the file.
            line += static_cast<int>(std::count(s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(stop), '\n'));
            i = stop;
            continue;
        }
        if (IsIdentStart(c)) {
            std::size_t j = i;
            while (j < s.size() && IsIdentChar(s[j])) ++j;
            const std::string word = s.substr(i, j - i);
            const bool prefix = word == "u8" || word == "L" || word == "u" || word == "U";
            // Only a quote directly after the word makes it a literal prefix; otherwise a variable
            // named L or u is an ordinary identifier.
            if (j < s.size() && s[j] == '"' && (prefix || word == "R" || word == "u8R" || word == "LR")) {
                const int at = line;
                if (word.back() == 'R') {
                    const std::size_t paren = s.find('(', j);
                    // For R"x(a)x" the closing mark is )x" and the body is a. The body is taken
                    // verbatim: a backslash in a raw string is no escape, so DecodeLiteral must
                    // not see it.
                    const std::string delim = ")" + s.substr(j + 1, paren - j - 1) + "\"";
                    const std::size_t e = s.find(delim, paren);
                    const std::string body = s.substr(paren + 1, e - paren - 1);
                    line += static_cast<int>(std::count(body.begin(), body.end(), '\n'));
                    out.push_back({SrcToken::String, body, at});
                    i = e + delim.size();
                } else {
                    // `at` was saved first because decoding advances `line`; the token carries the
                    // line on which its literal begins.
                    i = j + 1;
                    out.push_back({SrcToken::String, DecodeLiteral(s, i, line), at});
                }
                continue;
            }
            out.push_back({SrcToken::Ident, word, line});
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            std::size_t j = i;
            while (j < s.size() && (IsIdentChar(s[j]) || s[j] == '.' || s[j] == '\'')) ++j;
            // Digit separators are still in the text here, and Evaluate removes them. Taking them
            // into the number keeps the quote in 1'000 from being read as the start of a character
            // literal.
            std::string num = s.substr(i, j - i);
            // Integer suffixes are not part of the value (no hexadecimal digit is one).
            while (!num.empty() && std::strchr("uUlL", num.back())) num.pop_back();
            out.push_back({SrcToken::Number, num, line});
            i = j;
            continue;
        }
        if (c == '"') {
            const int at = line;
            ++i;
            out.push_back({SrcToken::String, DecodeLiteral(s, i, line), at});
            continue;
        }
        if (c == '\'') {
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != '\'') j += s[j] == '\\' ? 2 : 1;
            out.push_back({SrcToken::Number, "0", line});  // a character: no text of ours
            i = j + 1;
            continue;
        }
        if (c == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            out.push_back({SrcToken::Punct, "::", line});
            i += 2;
            continue;
        }
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '>') {
            out.push_back({SrcToken::Punct, "->", line});
            i += 2;
            continue;
        }
        // Everything else becomes a token of one character, so <= or && arrive as two. The
        // patterns above rely on this and on :: and -> being the only joined ones.
        out.push_back({SrcToken::Punct, std::string(1, c), line});
        ++i;
    }
    return out;
}

// Each call builds a fresh Scanner, so no constants or window names carry over from one tree to
// the next.
TextScan ScanTextUses(const std::string& srcDir) { return Scanner(srcDir).Run(); }

const char* StoreFileStem(TextStore store) {
    switch (store) {
    case TextStore::Message: return "Message";
    case TextStore::SysMessage: return "SysMessage";
    case TextStore::Caption: return "Caption";
    }
    return "";
}

}  // namespace kivo::test
