// The stand-in English texts file: what the character screens read from the
// language bundle (gender, hair, face and feature names, the classes and
// realms with their descriptions) and the captions the forms look up; and
// the stand-in list of forbidden name terms.

#include <string>

#include <yeln_fixture/language.hpp>

#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using Texts = std::map<std::uint32_t, std::string>;

// `count` numbered names from `first`: "Hair 1", "Hair 2" ...
void numbered(Texts& texts, std::uint32_t first, std::uint32_t count, const std::string& word) {
    for (std::uint32_t i = 0; i < count; ++i) texts[first + i] = word + " " + std::to_string(i + 1);
}

yeln_fixture::LanguageSection general() {
    Texts t{{200, "Male"},       {201, "Female"},   {203, "Gender"}, {204, "Hair Style"}, {205, "Hair Color"},
            {206, "Features"},   {207, "Class"},    {208, "Name"},   {209, "Realm"},      {210, "Face"},
            {221, "Create"},     {222, "Cancel"},   {702, "Default"},
            // The trade window's buttons, as the game words them.
            {2, "Close"},        {33, "Gold"}};
    // The create screen's arrows run through 11 hair styles, 7 faces and 14 features per gender.
    numbered(t, 11001, 11, "Short hair");
    numbered(t, 12001, 11, "Long hair");
    numbered(t, 21001, 7, "Face");
    numbered(t, 22001, 7, "Face");
    numbered(t, 30101, 14, "Features");
    numbered(t, 30201, 14, "Features");
    return {"uigeneral", std::move(t)};
}

const char* const REALMS[] = {"Ashen Coast", "Green Reach", "High Moor", "Salt Marsh",
                              "Stone Vale", "Pine March",  "Far Isles"};

yeln_fixture::LanguageSection hero_select() {
    Texts t{{6, "Enter Game"},        {7, "Create Character"}, {8, "Delete Character"},
            {9, "Select Character"},  {10, "Create Character"}, {20, "Drag to turn the hero"},
            {21, "Wheel to zoom"},    {107, "Return to Login"}};
    for (std::uint32_t i = 0; i < 7; ++i) t[200 + i] = REALMS[i];
    return {"uilsherosel", std::move(t)};
}

yeln_fixture::LanguageSection classes() {
    // Class 0 is a character that has not chosen yet, as the guild and
    // legion lists may report their members.
    return {"classid", {{0, "Novice"}, {1, "Warrior"}, {2, "Ranger"}, {3, "Mystic"}}};
}

yeln_fixture::LanguageSection class_descriptions() {
    return {"classdesc",
            {{1, "A fighter in heavy gear who stands in front and takes the blows."},
             {2, "A quick shot who keeps its distance and strikes from afar."},
             {3, "A caster of old words who heals friends and burns foes."},
             // The warrior's advanced class: longer than its window, so the description scrolls.
             {11,
              "The knight is a warrior who swore to hold the line.\r\n"
              "Where others fall back, the knight steps forward with shield raised and blade ready. "
              "Years at the gate taught the knight to read a charge before it comes, to turn a blow "
              "aside and to answer it at once.\r\n"
              "A knight wears the heaviest plate the smiths can forge and still keeps pace with the "
              "column on the march. The weight that slows a lesser fighter is, to a knight, a wall "
              "carried on the shoulders.\r\n"
              "In a party the knight stands in front. Beasts and raiders turn on the one who shouts "
              "the loudest, and the knight makes sure that is always the knight.\r\n"
              "Sundering Blow is the first lesson of the order: a strike that splits armour and "
              "leaves the foe open to every friend behind.\r\n"
              "Later lessons teach the knight to guard an ally, to hold a narrow pass alone and to "
              "rally a broken line with a single cry.\r\n"
              "The order asks much. It gives back a place at the front of every battle, which is "
              "all a knight ever wanted.\r\n"
              "End of the knight's tale."}}};
}

yeln_fixture::LanguageSection region_descriptions() {
    Texts t;
    for (std::uint32_t i = 0; i < 7; ++i)
        t[i] = std::string("The realm of ") + REALMS[i] + ": a stand-in land of the sample world.";
    return {"regiondesc", std::move(t)};
}

// The sample's scenes by their own names, as the world map's buttons call
// them; the maps, the travel panel and the loading screen read these first.
yeln_fixture::LanguageSection scene_names() {
    return {"FormProtectStone", {{10100, "Sample Valley"}, {10300, "Sample World"}, {10500, "Sample Hills"}}};
}

}  // namespace

void add_texts(Archives& archives) {
    std::vector<yeln_fixture::LanguageSection> sections{general(), hero_select(), classes(), class_descriptions(),
                                                        region_descriptions(), scene_names()};
    for (auto& s : skill_texts()) sections.push_back(std::move(s));
    archives.add("config.bhl", "CONFIG\\LANGUAGE_ENG.XML",
                 yeln_fixture::language_xml(sections,
                                            "stand-in texts of the sample game directory, not the game's"));
    // A stand-in list of the terms a character name must not hold.
    archives.add("config.bhl", "CONFIG\\MASKNAME.TXT",
                 std::string("# stand-in forbidden name terms of the sample game directory\r\n"
                             "admin\r\ngamemaster\r\nmoderator\r\n"));
}

}  // namespace yeln_sample
