// The shipped language files against the texts the program asks them for:
// each (section, number) a look-up in the sources gives with its English text
// must hold that text in English and a translation of it in every other
// language, so that a wrong number or a shifted entry cannot ship.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>

#include "TempDir.h"
#include "TextUses.h"
#include "platform/ini/MemIniFile.h"
#include "shell/Texts.h"

namespace kivo::test {
namespace {

std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

bool IsAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The printf conversions of a text, in order ("%d", "%s", "%.2f").
std::vector<std::string> Conversions(const std::string& s) {
    static const std::regex conv("%[-+ #0]*[0-9]*(\\.[0-9]+)?(l|ll|h)?[diouxXeEfgGcs]");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), conv); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

// The languages that read a file set, by their key suffix.
std::vector<int> LanguagesOfSet(int set) { return set == 1 ? std::vector<int>{0, 1} : std::vector<int>{set}; }

// Languages whose script is not Latin: a translation in plain ASCII that is
// not the English text itself is another entry's text.
bool NonLatin(int language) { return language == 1 || language == 2 || language == 4 || language == 5; }

struct Finding {
    std::string file, section, key, expected, found, why;
};

std::string Describe(const Finding& f) {
    const std::string expected = !f.expected.empty() && f.expected[0] == '"' ? f.expected : "\"" + f.expected + "\"";
    return f.file + " [" + f.section + "] " + f.key + ": " + f.why + "\n  expected: " + expected +
           "\n  found:    \"" + f.found + "\"";
}

using StoreKey = std::tuple<TextStore, std::string, std::string>;  // store, folded section, folded key

// Every use, with trimmed texts, grouped by what it reads.
std::map<StoreKey, std::vector<TextUse>> ByKey(const std::vector<TextUse>& uses) {
    std::map<StoreKey, std::vector<TextUse>> out;
    for (TextUse u : uses) {
        u.english = Trim(u.english);
        out[{u.store, FoldCase(u.section), FoldCase(u.key)}].push_back(u);
    }
    return out;
}

// Checks the files of `dataDir` against the uses. The English text a use
// gives with an empty default is the file's to give, and is not checked.
std::vector<Finding> CheckShippedFiles(const std::string& dataDir, const std::vector<TextUse>& uses) {
    std::vector<Finding> found;
    const auto byKey = ByKey(uses);
    // English texts of each section, to see a translation that is another number's text.
    std::map<std::pair<TextStore, std::string>, std::map<std::string, std::string>> englishOf;
    for (const auto& [k, list] : byKey) englishOf[{std::get<0>(k), std::get<1>(k)}][list.front().english] = list.front().key;

    for (TextStore store : {TextStore::Message, TextStore::SysMessage, TextStore::Caption}) {
        for (int set = 1; set <= 5; ++set) {
            const std::string name = std::string(StoreFileStem(store)) + "_" + std::to_string(set) + ".ini";
            CMemIniFile ini;
            if (!ini.Open(dataDir + "/" + name, FileSetCodePage(set))) {
                found.push_back({name, "", "", "", "", "cannot be read"});
                continue;
            }
            for (const auto& [k, list] : byKey) {
                if (std::get<0>(k) != store) continue;
                const TextUse& use = list.front();
                // Places that give one entry different English texts: a text
                // in the file can answer only one of them.
                std::map<std::string, std::string> texts;  // text -> first place
                for (const TextUse& u : list)
                    if (!u.english.empty()) texts.emplace(u.english, u.where);
                if (texts.empty()) continue;
                for (int lang : LanguagesOfSet(set)) {
                    const std::string key = use.key + "." + std::to_string(lang);
                    if (!ini.ValueExists(use.section, key)) continue;
                    const std::string value = Trim(ini.ReadString(use.section, key, ""));
                    auto report = [&](const std::string& why) {
                        found.push_back({"data/" + name, use.section, key, use.english, value, why + " (asked at " + use.where + ")"});
                    };
                    if (texts.size() > 1) {
                        std::string all;
                        for (const auto& [text, where] : texts) all += (all.empty() ? "\"" : " or \"") + text + "\" (" + where + ")";
                        found.push_back({"data/" + name, use.section, key, all, value,
                                         "the program gives this entry " + std::to_string(texts.size()) +
                                             " different English texts; give each its own number"});
                        continue;
                    }
                    if (lang == 0) {
                        if (value != use.english) report("the English text differs from the program's");
                        continue;
                    }
                    if (value == use.english) continue;  // not translated yet
                    const auto& others = englishOf[{store, FoldCase(use.section)}];
                    if (auto o = others.find(value); o != others.end())
                        report("the translation is the English text of " + o->second);
                    else if (NonLatin(lang) && IsAscii(value))
                        report("an untranslated text that is not this entry's English");
                    else if (Conversions(value) != Conversions(use.english))
                        report("the translation's % conversions differ from the English text's");
                }
            }
        }
    }
    return found;
}

// ---------------------------------------------------------------- the scanner

class ScanFixture : public ::testing::Test {
protected:
    std::vector<TextUse> Scan() {
        const TextScan s = ScanTextUses(dir.str());
        computed = s.computed;
        return s.uses;
    }
    static std::string Line(const TextUse& u) {
        return std::string(StoreFileStem(u.store)) + " [" + u.section + "] " + u.key + " = " + u.english;
    }
    TempDir dir;
    std::vector<std::string> computed;
};

TEST_F(ScanFixture, ReadsDirectCallsConstantsHelpersAndWindowNames) {
    std::filesystem::create_directories(dir.file("a"));
    dir.write("a/Form.cpp",
              "namespace { constexpr const char* kForm = \"Form_F\";\n"
              "std::string Txt(int id, const std::string& def) { return GetMsg(kForm, id, def); }\n"
              "QString Cap(const std::string& key, const std::string& def) { return Q(GetCaption(kForm, key, def)); }\n"
              "std::string Ok19() { return GetMsg(\"E\", 19, \"Download OK!\"); }\n"
              "}\n"
              "TForm_F::TForm_F(QWidget* p) : QWidget(p) { setObjectName(\"Form_F\"); }\n"
              "void TForm_F::Go() {\n"
              "  // GetMsg(\"Commented\", 1, \"not a call\");\n"
              "  ShowMsg(Txt(7, \"Seven \\\"quoted\\\"\") + GetGlobalSysMsg(1, \"Scope is \"\n"
              "                                                       \"Running!\"));\n"
              "  label->setText(GetFormMsg(this, 0x10, \"Sixteen\"));\n"
              "  x = Cap(\"Cap\", \"Form\") + Cap(\"bbOK\", \"OK\");\n"
              "  y = GetCaptionMsg(\"R7_Mon_Item\", 200 + n, \"< Empty Item >\") + GetMsg(kForm, id, \"d\");\n"
              "  z = GetMsg(\"P\", even ? 222 : 223, even ? \"Definition\" : \"Data\") + GetMsg(\"P\", a ? 1 : 2, b ? \"x\" : \"y\");\n"
              "}\n");
    const auto uses = Scan();
    std::vector<std::string> lines;
    for (const auto& u : uses) lines.push_back(Line(u));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Message [E] 19 = Download OK!",
                         "Message [Form_F] 7 = Seven \"quoted\"",
                         "SysMessage [Global value] 1 = Scope is Running!",
                         "Message [Form_F] 16 = Sixteen",
                         "Caption [Form_F] Cap = Form",
                         "Caption [Form_F] bbOK.Cap = OK",
                         "Message [P] 222 = Definition",
                         "Message [P] 223 = Data",
                     }));
    EXPECT_EQ(computed.size(), 3u);  // 200 + n, id, and two conditions at once
    ASSERT_GE(uses.size(), 2u);
    EXPECT_EQ(uses[1].where, "a/Form.cpp:9");
}

// ---------------------------------------------------------------- the files

class ShippedFiles : public ::testing::Test {
protected:
    TempDir dir;
    // Writes the five sets of one store with the given set-1 text.
    void WriteSets(const std::string& stem, const std::string& set1, const std::string& set2 = "") {
        for (int s = 1; s <= 5; ++s)
            dir.write(stem + "_" + std::to_string(s) + ".ini", s == 1 ? set1 : s == 2 ? set2 : std::string());
    }
    void WriteEmptyRest() {
        for (const char* stem : {"Message", "SysMessage", "Caption"})
            for (int s = 1; s <= 5; ++s) {
                const std::string name = std::string(stem) + "_" + std::to_string(s) + ".ini";
                if (!dir.exists(name)) dir.write(name, "");
            }
    }
};

TEST_F(ShippedFiles, FindsWrongShiftedAndUntranslatedEntries) {
    WriteSets("SysMessage",
              "[Global value]\n1.0=KIVO Servo\n1.1=KIVO 伺服\n2.0=Two\n2.1=Three\n3.0=Three\n3.1=三\n"
              "4.0=  Padded  \n5.1=第%d個\n7.0=Seven\n",
              "[Global value]\n1.2=示波器正在运行!\n3.2=Four\n");
    WriteEmptyRest();
    const std::vector<TextUse> uses = {
        {TextStore::SysMessage, "Global value", "1", "Scope is Running!", "x.cpp:1"},
        {TextStore::SysMessage, "Global value", "2", "Two", "x.cpp:2"},
        {TextStore::SysMessage, "Global value", "3", "Three", "x.cpp:3"},
        {TextStore::SysMessage, "global VALUE", "4", " Padded", "x.cpp:4"},
        {TextStore::SysMessage, "Global value", "5", "Item %d of %d", "x.cpp:5"},
        {TextStore::SysMessage, "Global value", "6", "", "x.cpp:6"},
        {TextStore::SysMessage, "Global value", "7", "Seven", "x.cpp:7"},
        {TextStore::SysMessage, "Global value", "7", "Sept", "y.cpp:7"},
    };
    std::set<std::string> got;
    for (const auto& f : CheckShippedFiles(dir.str(), uses)) got.insert(f.file.substr(5) + " " + f.key + " " + f.found);
    EXPECT_EQ(got, (std::set<std::string>{
                       "SysMessage_1.ini 1.0 KIVO Servo",  // another text under the number
                       "SysMessage_1.ini 2.1 Three",       // the next entry's text
                       "SysMessage_2.ini 3.2 Four",        // plain ASCII in a Chinese set
                       "SysMessage_1.ini 5.1 第%d個",      // a conversion lost
                       "SysMessage_1.ini 7.0 Seven",       // one number asked with two texts
                   }));
}

TEST(ShippedTexts, EveryTextTheProgramAsksForMatchesItsBuiltInText) {
    const TextScan scan = ScanTextUses(KIVO_SOURCE_DIR "/src");
    ASSERT_GT(scan.uses.size(), 100u) << "the scanner found too few look-ups in " KIVO_SOURCE_DIR "/src";
    for (const Finding& f : CheckShippedFiles(KIVO_SOURCE_DIR "/data", scan.uses)) ADD_FAILURE() << Describe(f);
    std::cout << scan.uses.size() << " look-ups checked; " << scan.computed.size()
              << " with an argument worked out at run time are not:\n";
    for (const auto& w : scan.computed) std::cout << "  " << w << "\n";
}

// The main window and the settings dialog stay open through every language
// change, and the caption loader keeps a text whose key the new language
// lacks: a caption that one language gives them must be given by all six,
// or the text of the language before stays (Chinese glyphs under English).
TEST(ShippedTexts, WindowsOpenThroughALanguageChangeHaveEachCaptionInEveryLanguage) {
    for (const char* section : {"Main_F", "Setting_F"}) {
        std::map<std::string, std::set<int>> languagesOf;  // key without its language suffix
        for (int set = 1; set <= 5; ++set) {
            CMemIniFile ini;
            const std::string name = "Caption_" + std::to_string(set) + ".ini";
            ASSERT_TRUE(ini.Open(KIVO_SOURCE_DIR "/data/" + name, FileSetCodePage(set))) << name;
            const std::vector<int> languages = LanguagesOfSet(set);
            for (const std::string& key : ini.ReadSection(section)) {
                const std::size_t dot = key.rfind('.');
                if (dot == std::string::npos) continue;
                const int lang = std::atoi(key.c_str() + dot + 1);
                if (std::find(languages.begin(), languages.end(), lang) != languages.end())
                    languagesOf[FoldCase(key.substr(0, dot))].insert(lang);
            }
        }
        EXPECT_FALSE(languagesOf.empty()) << section;
        for (const auto& [key, languages] : languagesOf)
            for (int lang = 0; lang <= 5; ++lang)
                EXPECT_TRUE(languages.count(lang))
                    << "data/Caption_" << LanguageFileSet(lang) << ".ini [" << section << "] has no " << key << "."
                    << lang;
    }
}

}  // namespace
}  // namespace kivo::test
