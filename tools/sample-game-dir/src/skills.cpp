// The skill, class, automatic-skill, hotkey and summon forms, the class layouts and skill icons.
//
// The warrior line (class 1, advancing to 11 at level 50) has six skills:
// 101 Cleave, an instant single-target attack; 102 Battle Cry, a self buff;
// 103 Crushing Charge, charged for two seconds; 104 Guard Strike, bound to the
// right mouse button; 105 Call Wolf, a summon; 106 Iron Skin, passive. 1101
// Sundering Blow belongs to the advanced class. The ranger (class 2) and the
// mystic (class 3) have one skill each, 201 Aimed Shot and 301 Ember, so that
// the class window shows a tree of their own for every class it lists.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <yeln_fixture/byte_writer.hpp>

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;
using yeln_fixture::shade;

const std::string CONFIG = "config.bhl";

const char* const SKILL_DEFINITIONS = R"(// Stand-in skill table of the sample game directory.
class 1
{
  skill 101
  {
    SkillType = Active
    Target = Enemy
    Action = Attack
    LevelMax = 5
    LevelReq = 1
    Range = 5
    CDTime = 3
    CastActTime = 0.8
    CastActIndex = 1
    XFly = 2
    XHit = 1
  }
  skill 102
  {
    SkillType = Active
    Target = Self
    LevelMax = 5
    LevelReq = 1
    Range = 0
    CDTime = 20
    CastActTime = 0.5
  }
  skill 103
  {
    SkillType = Active
    Target = Enemy
    LevelMax = 5
    LevelReq = 2
    Range = 5
    CDTime = 8
    SEQTime = 2
    CastActTime = 0.6
  }
  skill 104
  {
    SkillType = activerb
    Target = Enemy
    LevelMax = 3
    LevelReq = 1
    Range = 5
    CDTime = 1
    CastActTime = 0.7
  }
  skill 105
  {
    SkillType = Active
    Target = Self
    Action = Summon
    LevelMax = 3
    LevelReq = 3
    Range = 0
    CDTime = 30
    CastActTime = 1
  }
  skill 106
  {
    SkillType = Passive
    Target = Self
    LevelMax = 3
    LevelReq = 1
  }
}
class 2
{
  skill 201
  {
    SkillType = Active
    Target = Enemy
    LevelMax = 3
    LevelReq = 1
    Range = 20
    CDTime = 4
    CastActTime = 0.8
  }
}
class 3
{
  skill 301
  {
    SkillType = Active
    Target = Enemy
    LevelMax = 3
    LevelReq = 1
    Range = 15
    CDTime = 4
    CastActTime = 0.8
  }
}
class 11
{
  skill 1101
  {
    SkillType = Active
    Target = Enemy
    LevelMax = 5
    LevelReq = 50
    Range = 6
    CDTime = 6
    CastActTime = 0.9
  }
}
)";

// One formula script: `function name(id) { switch (id) { case ...: return ...; } }`.
std::string returning_script(const char* function, const std::vector<std::pair<int, const char*>>& cases) {
    std::string out = std::string("// Stand-in script of the sample game directory.\nfunction ") + function +
                      "(iSkillID)\n{\n  switch (iSkillID)\n  {\n";
    for (const auto& [id, expression] : cases)
        out += "    case " + std::to_string(id) + ":\n      return " + expression + ";\n";
    return out + "  }\n  return 0;\n}\n";
}

const char* const STUDY_SCRIPT = R"(// Stand-in study rules of the sample game directory.
function QuerySkillStudy(iSkillID)
{
  switch (iSkillID)
  {
    case 101:
      if (PlayerLV >= 1) return 1;
      break;
    case 102:
      if (PlayerLV >= 1) return 1;
      break;
    case 103:
      if (PlayerLV >= 2 && QuerySkillLevel(101) >= 1) return 1;
      break;
    case 104:
      if (PlayerLV >= 1) return 1;
      break;
    case 105:
      if (PlayerLV >= 3 && PlayerPrePoint >= 2) return 1;
      break;
    case 106:
      if (PlayerLV >= 1) return 1;
      break;
    case 1101:
      if (PlayerLV >= 50 && PlayerPrePoint >= 10) return 1;
      break;
  }
  return 0;
}
)";

const char* const COOLDOWN_SCRIPT = R"(// Stand-in cooldown script of the sample game directory.
function GetCDTime(iSkillID, iOldCDTime)
{
  local iTmpTime = iOldCDTime;
  switch (iSkillID)
  {
    case 102:
      iTmpTime = iOldCDTime - SLV;
      return iTmpTime;
  }
  return iTmpTime;
}
)";

void add_configuration(Archives& archives) {
    archives.add(CONFIG, "CONFIG\\SKILLDEF.TXT", SKILL_DEFINITIONS);
    archives.add(CONFIG, "CONFIG\\QUERYSKILLSTUDY.NUT", STUDY_SCRIPT);
    archives.add(CONFIG, "CONFIG\\GETCDTIME.NUT", COOLDOWN_SCRIPT);
    archives.add(CONFIG, "CONFIG\\SKILLMP.NUT",
                 returning_script("MP", {{101, "4 + SLV * 2"}, {102, "10"}, {103, "8 + SLV * 3"}, {104, "3"},
                                         {105, "20 + SLV * 5"}, {1101, "12 + SLV * 3"}}));
    archives.add(CONFIG, "CONFIG\\SKILLDURATION.NUT",
                 returning_script("SkillDuration", {{102, "30 + SLV * 5"}, {105, "60 + SLV * 30"}}));
    archives.add(CONFIG, "CONFIG\\SKILLNEEDLEVEL.NUT",
                 returning_script("SKillNeedLevel", {{101, "SLV"}, {102, "SLV"}, {103, "SLV + 1"}, {104, "SLV"},
                                                     {105, "SLV + 2"}, {106, "SLV * 2"}, {1101, "49 + SLV"}}));
    archives.add(CONFIG, "CONFIG\\CALLA.NUT",
                 returning_script("callA", {{101, "20 + SLV * 8"}, {102, "5 + SLV * 5"}, {103, "45 + SLV * 15"},
                                            {104, "12 + SLV * 6"}, {106, "SLV * 10"}, {1101, "80 + SLV * 20"}}));
    archives.add(CONFIG, "CONFIG\\CALLB.NUT", returning_script("callB", {{105, "SLV"}}));
}

// Layout records (skill id, x, y) on the 219 x 650 tree, without a header.
std::vector<std::uint8_t> layout(const std::vector<std::array<std::uint32_t, 3>>& entries) {
    yeln_fixture::ByteWriter w;
    for (const auto& e : entries) w.u32(e[0]).u32(e[1]).u32(e[2]);
    return w.take();
}

void add_class_layouts(Archives& archives) {
    archives.add(CONFIG, "CONFIG\\UIClassData_1.DAT",
                 layout({{101, 30, 70}, {102, 120, 70}, {103, 30, 170}, {104, 120, 170}, {105, 30, 270},
                         {106, 120, 270}}));
    archives.add(CONFIG, "CONFIG\\UIClassData_11.DAT", layout({{1101, 75, 70}}));
    archives.add(CONFIG, "CONFIG\\UIClassData_2.DAT", layout({{201, 75, 70}}));
    archives.add(CONFIG, "CONFIG\\UIClassData_3.DAT", layout({{301, 75, 70}}));
}

struct Icon {
    std::uint32_t id;
    Rgba colour;
    int shape;  // 0 blade, 1 horn, 2 burst, 3 shield, 4 paw, 5 plate
};
constexpr Icon SKILL_ICONS[] = {
    {101, {220, 80, 60, 255}, 0},   {102, {240, 190, 70, 255}, 1}, {103, {240, 120, 40, 255}, 2},
    {104, {90, 150, 240, 255}, 3},  {105, {150, 110, 70, 255}, 4}, {106, {160, 160, 170, 255}, 5},
    {1101, {200, 40, 160, 255}, 0},  {201, {110, 200, 110, 255}, 1}, {301, {170, 110, 240, 255}, 2},
    // The summoned wolf's portrait (its body stem names this skill's icon).
    {2103, {150, 110, 70, 255}, 4},
    // The weakness the loopback server lays on a weak resurrection.
    {9001, {130, 70, 170, 255}, 2},
};

void draw_shape(RgbaCanvas& c, int x0, Rgba colour, int shape) {
    switch (shape) {
        case 0:  // a blade from corner to corner
            for (int i = 6; i < 34; ++i) c.fill(x0 + i, 40 - i, 4, 4, colour);
            break;
        case 1:  // a widening horn
            for (int i = 0; i < 24; ++i) c.fill(x0 + 8 + i, 20 - i / 2, 2, 1 + i, colour);
            break;
        case 2:  // a burst: a cross and a square
            c.fill(x0 + 18, 6, 4, 28, colour).fill(x0 + 6, 18, 28, 4, colour).fill(x0 + 13, 13, 14, 14, colour);
            break;
        case 3:  // a shield
            for (int i = 0; i < 26; ++i) c.fill(x0 + 8 + i / 3, 7 + i, 24 - 2 * (i / 3), 1, colour);
            break;
        case 4:  // a paw: a pad and four toes
            c.fill(x0 + 12, 20, 16, 12, colour);
            for (int t = 0; t < 4; ++t) c.fill(x0 + 8 + 7 * t, 10 + (t == 1 || t == 2 ? -2 : 2), 5, 6, colour);
            break;
        default:  // a riveted plate
            c.fill(x0 + 8, 8, 24, 24, colour).fill(x0 + 11, 11, 3, 3, DARK).fill(x0 + 26, 26, 3, 3, DARK);
            break;
    }
}

// 80 x 40: the learned cell at x 0, the not-yet-learned (dimmed) cell at x 40.
RgbaCanvas skill_icon(const Icon& icon) {
    RgbaCanvas c(80, 40);
    c.fill(0, 0, 40, 40, INK).frame(0, 0, 40, 40, 2, GOLD);
    draw_shape(c, 0, icon.colour, icon.shape);
    c.fill(40, 0, 40, 40, INK).frame(40, 0, 40, 40, 2, BRONZE);
    draw_shape(c, 40, shade(icon.colour, 0.45f), icon.shape);
    return c;
}

// The five summon orders: follow, station, counterattack, attack, dismiss (icons 4, 2, 1, 3, 5).
void add_command_icons(Archives& archives) {
    const Rgba colours[] = {{200, 80, 60, 255}, {90, 160, 220, 255}, {230, 200, 80, 255}, {110, 200, 110, 255},
                            {170, 170, 170, 255}};
    for (int n = 1; n <= 5; ++n) {
        RgbaCanvas c(40, 40);
        c.fill(0, 0, 40, 40, INK).frame(0, 0, 40, 40, 2, GOLD);
        for (int k = 0; k < n; ++k) c.fill(8 + 5 * k, 14, 3, 12, colours[n - 1]);
        archives.add(UI, "ICONS\\SKILLS\\DPACT" + std::to_string(n) + ".DDS", c.dds());
    }
}

void add_icons_and_pictures(Archives& archives) {
    for (const auto& icon : SKILL_ICONS)
        archives.add(UI, "ICONS\\SKILLS\\" + std::to_string(icon.id) + ".DDS", skill_icon(icon).dds());
    add_command_icons(archives);
    // The tree's background (215 x 643 of it is used) and the class maps.
    RgbaCanvas background(216, 644);
    background.gradient(0, 0, 216, 644, {46, 36, 30, 255}, {16, 12, 12, 255}).frame(0, 0, 216, 644, 3, BRONZE);
    for (const char* family : {"1", "2", "3"})
        archives.add(UI, std::string("INTERFACE\\GCGENERAL\\SKTree_bg") + family + ".dds", background.dds());
    // The one-skill trees of the ranger and the mystic have no lines to draw.
    for (const std::uint32_t cls : {1u, 2u, 3u, 11u}) {
        char name[64];
        if (cls == 1 || cls == 11) {
            RgbaCanvas map(216, 644);
            // Lines joining the rows of the layout.
            for (int row = 0; row < 3; ++row) map.fill(52, 110 + 100 * row, 2, 60, shade(GOLD, 0.5f));
            map.fill(52, 88, 90, 2, shade(GOLD, 0.5f));
            std::snprintf(name, sizeof name, "INTERFACE\\GCGENERAL\\SLVMAP_%05u.DDS", cls);
            archives.add(UI, name, map.dds());
        }
        RgbaCanvas picture(180, 120);
        picture.gradient(0, 0, 180, 120, {90, 70, 50, 255}, {30, 24, 20, 255}).frame(0, 0, 180, 120, 2, GOLD);
        draw_shape(picture, 70, GOLD, cls == 1 ? 3 : cls == 2 ? 1 : cls == 3 ? 2 : 0);
        std::snprintf(name, sizeof name, "INTERFACE\\GCGENERAL\\SLV_%05u.DDS", cls);
        archives.add(UI, name, picture.dds());
    }
}

// ---- forms ------------------------------------------------------------------

// The skill window: the points, the buttons to the class and automatic-skill
// windows and the tree panel.
DfmObject skill_form() {
    DfmObject f = form("FormSK2", 250, 745);
    f.num("Left", 200).num("Top", 10).command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    // The point texts end before their numbers, the numbers before the buttons.
    f.child(label("label1", 12, 36, 112, 16))
        .child(label("label2", 124, 36, 30, 16))
        .child(label("label3", 124, 60, 30, 16))
        .child(label("label4", 12, 60, 112, 16))
        .child(with_ids(label("LabelAvailable", 12, 36, 100, 16), 3, 100))
        .child(with_ids(label("LabelTotal", 12, 60, 100, 16), 3, 101))
        .child(with_ids(label("LabelHint", 14, 712, 220, 16), 3, 103))
        .child(with_ids(button("button2", 156, 34, 80, 20), 2))
        .child(with_ids(button("button3", 156, 58, 80, 20), 1))
        .child(group("PanelSKTree", 16, 86, 219, 620));
    return f;
}

// The class window: three family tabs, one panel of class buttons per family
// (the classes the sample has skill trees for: the warrior and its advanced
// class, the ranger, the mystic), the title, the picture and the description.
DfmObject class_form() {
    DfmObject f = form("FormClass", 425, 745);
    f.command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    // Tall enough for the heading caption the client writes (a title line).
    f.child(with_ids(label("LabelClassHeading", 14, 6, 200, 24), 50));
    for (int tab = 0; tab < 4; ++tab)
        f.child(with_ids(button("ButtonFamily" + std::to_string(tab), 6 + 100 * tab, 116, 96, 24), 200, tab));
    for (int tag = 1; tag <= 3; ++tag)
        f.child(with_ids(group("PanelTabStrip" + std::to_string(tag), 0, 146, 60, 24), 6666, tag));
    const std::vector<int> families[3] = {{1, 11}, {2}, {3}};
    for (int family = 0; family < 3; ++family) {
        DfmObject panel = with_ids(group("PanelFamily" + std::to_string(family), 6, 30, 410, 80), 100, family);
        for (int i = 0; i < static_cast<int>(families[family].size()); ++i) {
            const int cls = families[family][static_cast<std::size_t>(i)];
            panel.child(with_ids(button("ButtonClass" + std::to_string(cls), i == 0 ? 150 : 10 + 135 * (i - 1),
                                        i == 0 ? 0 : 44, 120, 24),
                                 5555, cls));
        }
        f.child(panel);
    }
    return f.child(label("LabelClassTitle", 20, 180, 385, 20))
        .child(group("Panel2", 122, 206, 180, 120))
        .child(label("InfoJobDesc", 20, 340, 385, 360))
        .child(with_ids(button("ButtonClose", 395, 6, 22, 22, "x"), 7777));
}

// The client casts no skills by itself, so the stand-in says so rather than
// look like a list that stays empty.
DfmObject auto_skill_form() {
    DfmObject f = dialog("FormAutoSkill", 260, 160);
    return f.child(label("LabelAutoSkill", 20, 20, 220, 40, "Automatic skills are not available."))
        .child(with_ids(button("ButtonAutoClose", 90, 110, 80, 24, "Close"), 7777));
}

// The summon panel: five portrait slots with health bars and command placeholders.
DfmObject summon_form() {
    DfmObject f = form("FormSpCtrl", 220, 130);
    f.num("Left", 8).num("Top", 160).command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    f.child(label("LabelTitle", 10, 6, 200, 16));
    for (int n = 0; n < 5; ++n) {
        DfmObject slot("PanelPortrait" + std::to_string(n), "GUIPANEL");
        slot.bounds(10 + 40 * n, 26, 32, 32).command("BkImage", quoted(SLOT_SKIN) + ", 0, 0, 36, 36");
        f.child(with_ids(slot, 20, n));
        DfmObject bar("ProgressHp" + std::to_string(n), "GUIPROGRESSBAR");
        bar.bounds(10 + 40 * n, 60, 32, 5);
        f.child(with_ids(bar, 50, n));
        f.child(with_ids(group("PanelCommand" + std::to_string(n), 10 + 40 * n, 80, 32, 32), 30, n));
    }
    return f;
}

}  // namespace

std::vector<yeln_fixture::LanguageSection> skill_texts() {
    return {
        {"sk_name1",
         {{1, "Cleave"}, {2, "Battle Cry"}, {3, "Crushing Charge"}, {4, "Guard Strike"}, {5, "Call Wolf"},
          {6, "Iron Skin"}}},
        {"sk_tip1",
         {{1, "A heavy swing at one foe in front of you."},
          {2, "A shout that hardens you for a while."},
          {3, "Gather your strength for two seconds, then crush one foe."},
          {4, "Strike with the edge of the shield. Right mouse button."},
          {5, "Call a wolf that fights at your side."},
          {6, "Your skin turns hard as iron. Always active."}}},
        {"sk_name11", {{1, "Sundering Blow"}}},
        // The point texts, short enough to end before the numbers beside them; the
        // second number is the points spent in the class's line.
        {"uisk", {{100, "Free points:"}, {101, "Spent points:"}, {103, "Right click for point distribution"}}},
        // The summon panel's title.
        {"ui_formspctrl", {{9, "Summons"}}},
        {"sk_tip11", {{1, "A blow that splits armour."}}},
        {"sk_name2", {{1, "Aimed Shot"}}},
        {"sk_tip2", {{1, "A careful shot at one foe far away."}}},
        {"sk_name3", {{1, "Ember"}}},
        {"sk_tip3", {{1, "A spark of old words that burns one foe."}}},
        // The class window's family tabs, by the families they show.
        {"sk_attr", {{150, "Warriors"}, {151, "Rangers"}, {152, "Mystics"}}},
    };
}

void add_skills(Archives& archives) {
    add_configuration(archives);
    add_class_layouts(archives);
    add_icons_and_pictures(archives);
    add_form(archives, "FORMSK2.DFM", skill_form());
    add_form(archives, "FORMCLASS.DFM", class_form());
    add_form(archives, "FORMAUTOSKILL.DFM", auto_skill_form());
    add_form(archives, "FORMSPCTRL.DFM", summon_form());
}

}  // namespace yeln_sample
