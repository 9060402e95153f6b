#pragma once
// Small messenger and input-box forms for the messenger's tests: a friend
// page and a blacklist page with their lists and buttons, a guild page with
// its message and send button, and the shared input box.

#include <string>
#include <string_view>
#include <utility>

#include "../forms/form_test_kit.hpp"
#include "social/dfm_msn_ui.hpp"

namespace msn_fixture {

using form_test_kit::DfmObject;

// What the messenger's plugin reads besides its forms (the world's messages,
// the texts of `shared`, the session of the player `own_id`), then the plugin.
inline void add_messenger(engine::App& a, std::string_view own_id, yeln_dfm_client::form::DfmSharedResources shared) {
    a.add_message<yeln_net_client::SocialSnapshotLoaded>()
        .add_message<yeln_net_client::ServerWorldEvent>()
        .add_message<yeln_net_client::SocialRelationByNameRequested>()
        .add_message<yeln_net_client::SocialRelationRemovedRequested>()
        .add_message<yeln_net_client::SendWorldMessage>()
        .add_message<yeln_net_client::WorldDisconnected>();
    a.insert_resource(std::move(shared));
    a.insert_resource(yeln_net_client::SelectedCharacterSession{yeln_types::CharacterId::parse(own_id)});
    a.add_plugins(yeln_client::dfm_msn_ui::plugin);
}

inline DfmObject with_ids(DfmObject o, int id, int tag) {
    return o.num("ComponentId", id).num("Tag", tag);
}
inline DfmObject box(std::string name, const char* kind, int left, int top, int width, int height) {
    DfmObject o(std::move(name), kind);
    o.num("Left", left).num("Top", top).num("Width", width).num("Height", height);
    return o;
}

inline DfmObject messenger_form() {
    DfmObject f("FormMsn", "TFORM");
    f.num("Width", 700).num("Height", 360);
    for (int i = 0; i < 7; ++i) f.child(with_ids(box("Tab" + std::to_string(i), "GUIBUTTON", 10 + 90 * i, 5, 80, 20), 10, i));
    DfmObject friends = with_ids(box("PageFriends", "GUIPANEL", 0, 30, 700, 320), 5, 0);
    friends.child(with_ids(box("ReportFriends", "GUIREPORT", 0, 0, 680, 200), 21, 0))
        .child(with_ids(box("BtnAddFriend", "GUIBUTTON", 0, 210, 80, 20), 22, 0))
        .child(with_ids(box("BtnDelFriend", "GUIBUTTON", 90, 210, 80, 20), 22, 1));
    DfmObject blocked = with_ids(box("PageBlocked", "GUIPANEL", 0, 30, 700, 320), 5, 2);
    blocked.child(with_ids(box("ReportBlocked", "GUIREPORT", 0, 0, 680, 200), 41, 0))
        .child(with_ids(box("BtnAddBlock", "GUIBUTTON", 0, 210, 80, 20), 42, 0))
        .child(with_ids(box("BtnDelBlock", "GUIBUTTON", 90, 210, 80, 20), 42, 1));
    DfmObject guild = with_ids(box("PageGuild", "GUIPANEL", 0, 30, 700, 320), 5, 3);
    guild.child(with_ids(box("GuildName", "GUILABEL", 0, 0, 100, 18), 72, 0))
        .child(with_ids(box("GuildMessage", "GUIPANEL", 0, 30, 660, 104), 75, 0))
        .child(with_ids(box("BtnGuildSend", "GUIBUTTON", 0, 210, 80, 20), 73, 3));
    // The figures' row and the labels beside them, as narrow as a form file
    // leaves them; the buttons along the bottom.
    for (int tag = 1; tag <= 5; ++tag)
        guild.child(with_ids(box("GuildFigure" + std::to_string(tag), "GUILABEL", 100 + 40 * tag, 0, 30, 18), 72, tag));
    for (int tag = 4; tag <= 10; ++tag)
        guild.child(with_ids(box("GuildLabel" + std::to_string(tag), "GUILABEL", 20 * tag, 20, 20, 18), 1, tag));
    guild.child(with_ids(box("LabelGuild11", "GUILABEL", 0, 140, 40, 16), 1, 11));
    for (int tag : {0, 1, 4, 5})
        guild.child(with_ids(box("BtnGuild" + std::to_string(tag), "GUIBUTTON", 90 * tag, 240, 60, 20), 73, tag));
    DfmObject legion = with_ids(box("PageLegion", "GUIPANEL", 0, 30, 700, 320), 5, 4);
    legion.child(with_ids(box("ReportLegion", "GUIREPORT", 0, 0, 680, 150), 91, 0))
        .child(box("LabelMer11", "GUILABEL", 0, 160, 40, 16))
        .child(with_ids(box("BtnLegionManage", "GUIBUTTON", 0, 270, 160, 24), 93, 3));
    return f.child(friends).child(blocked).child(guild).child(legion);
}

// The messenger's guild page with its member list, leave button and
// offline toggle (the friend page beside it), and the page tabs.
inline DfmObject guild_messenger_form() {
    DfmObject f("FormMsn", "TFORM");
    f.num("Width", 700).num("Height", 360);
    for (int i = 0; i < 7; ++i) f.child(with_ids(box("Tab" + std::to_string(i), "GUIBUTTON", 10 + 90 * i, 5, 80, 20), 10, i));
    DfmObject friends = with_ids(box("PageFriends", "GUIPANEL", 0, 30, 700, 320), 5, 0);
    friends.child(with_ids(box("ReportFriends", "GUIREPORT", 0, 0, 680, 200), 21, 0));
    DfmObject page = with_ids(box("PageGuild", "GUIPANEL", 0, 30, 700, 320), 5, 3);
    page.child(with_ids(box("ReportGuild", "GUIREPORT", 0, 42, 660, 147), 71, 0))
        .child(with_ids(box("BtnGuildLeave", "GUIBUTTON", 200, 274, 95, 24), 73, 5))
        .child(with_ids(box("BtnShowOffline", "GUIBUTTON", 310, 274, 95, 24), 73, 6));
    return f.child(friends).child(page);
}

// The legion management form's contribution buttons (Tag 1 funds, 2 brick …).
inline DfmObject army_manage_form() {
    DfmObject f("FormArmyManage", "TFORM");
    f.num("Width", 300).num("Height", 80);
    return f.child(with_ids(box("BtnFunds", "GUIBUTTON", 10, 10, 60, 20), 11, 1))
        .child(with_ids(box("BtnBrick", "GUIBUTTON", 80, 10, 60, 20), 11, 2))
        .child(with_ids(box("FigureFunds", "GUILABEL", 10, 40, 60, 18), 30, 12))
        .child(with_ids(box("FigureBrick", "GUILABEL", 80, 40, 60, 18), 30, 13));
}

inline DfmObject input_form() {
    DfmObject f("FormInput", "TFORM");
    f.num("Width", 300).num("Height", 140);
    return f.child(box("LabelTitle", "GUILABEL", 10, 10, 280, 20))
        .child(box("EditString", "GUIEDIT", 10, 40, 280, 24))
        .child(box("EditDigit", "GUIEDIT", 10, 40, 280, 24))
        .child(box("BtnOK", "GUIBUTTON", 10, 100, 80, 24))
        .child(box("BtnCancel", "GUIBUTTON", 100, 100, 80, 24));
}

}  // namespace msn_fixture
