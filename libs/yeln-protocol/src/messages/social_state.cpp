/*
 * Holds the JSON tables for chat, party, trade, rage and resurrection events. Many have a single
 * field that wraps a value, so the event's table stays the same when the wrapped type gains
 * fields. Generic JSON code finds a table by overload on the event type and reads through its
 * member pointers, with no logic of its own kept here.
 */
#include "yeln_protocol/social_state.hpp"

namespace yeln_protocol::social_state {

using namespace engine::json;

const RecordDesc& json_record_desc(const ChatEvent*) {
    using T = ChatEvent;
    // The party and trade invite results share this one-key shape, so the JSON body alone does not
    // tell the three apart; the event type has to be known first.
    static constexpr FieldDesc fields[] = {required<&T::message>("message")};
    static constexpr RecordDesc desc = record("ChatEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PartyInviteEvent*) {
    using T = PartyInviteEvent;
    static constexpr FieldDesc fields[] = {required<&T::invite>("invite")};
    static constexpr RecordDesc desc = record("PartyInviteEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PartyInviteResultEvent*) {
    using T = PartyInviteResultEvent;
    static constexpr FieldDesc fields[] = {required<&T::message>("message")};
    static constexpr RecordDesc desc = record("PartyInviteResultEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PartyUpdateEvent*) {
    using T = PartyUpdateEvent;
    // The only field is optional, so an event without a party is still valid and the handler must
    // test for it before use.
    static constexpr FieldDesc fields[] = {optional_tail<&T::party>("party")};
    static constexpr RecordDesc desc = record("PartyUpdateEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const TradeInviteEvent*) {
    using T = TradeInviteEvent;
    static constexpr FieldDesc fields[] = {required<&T::invite>("invite")};
    static constexpr RecordDesc desc = record("TradeInviteEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const TradeInviteResultEvent*) {
    using T = TradeInviteResultEvent;
    static constexpr FieldDesc fields[] = {required<&T::message>("message")};
    static constexpr RecordDesc desc = record("TradeInviteResultEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const TradeAcceptedEvent*) {
    using T = TradeAcceptedEvent;
    // The peer must be sent, while kind is marked defaulted and may be missing.
    static constexpr FieldDesc fields[] = {
        required<&T::peer>("peer"),
        defaulted<&T::kind>("kind"),
    };
    static constexpr RecordDesc desc = record("TradeAcceptedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const RageStateEvent*) {
    using T = RageStateEvent;
    // The two amounts are read independently: nothing here keeps current at or below maximum, or
    // maximum above zero, which matters to code that divides one by the other.
    static constexpr FieldDesc fields[] = {
        required<&T::current>("current"),
        required<&T::maximum>("maximum"),
        required<&T::focus_active>("focusActive"),
    };
    static constexpr RecordDesc desc = record("RageStateEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ResurrectedEvent*) {
    using T = ResurrectedEvent;
    // The key is "self", as in the snapshot event, though the member is called self_player.
    static constexpr FieldDesc fields[] = {
        required<&T::mode>("mode"),
        required<&T::self_player>("self"),
    };
    static constexpr RecordDesc desc = record("ResurrectedEvent", fields);
    return desc;
}

}  // namespace yeln_protocol::social_state
