/*
 * Carries the failure of a game rule as a value: a kind and, for some kinds, a short text code.
 * The constructor is private, so errors are built through the named factories, which settle which
 * kinds take a code and which leave it empty. Callers can branch on the kind, read the code or ask
 * for display text.
 */
#pragma once
// The error of the game-rule library.

#include <cstdint>
#include <string>
#include <utility>

namespace yeln_domain::error {

class DomainError {
public:
    // The values are written out, so inserting or reordering names leaves the numbers of the
    // existing kinds unchanged.
    enum class Kind : std::uint8_t {
        InvalidCharacterName = 0,
        ForbiddenNameTerm = 1,
        InvalidMovement = 2,
        InvalidPortalTransition = 3,
        CharacterDead = 4,
        TargetNotFound = 5,
        TargetOutOfRange = 6,
        CooldownNotReady = 7,
        ChatBlocked = 8,
        InvalidPartyOperation = 9,
        InvalidTradeOperation = 10,
    };

    static DomainError invalid_character_name(std::string code) { return {Kind::InvalidCharacterName, std::move(code)}; }
    static DomainError forbidden_name_term() { return {Kind::ForbiddenNameTerm, {}}; }
    static DomainError invalid_movement(std::string code) { return {Kind::InvalidMovement, std::move(code)}; }
    static DomainError invalid_portal_transition(std::string code) {
        return {Kind::InvalidPortalTransition, std::move(code)};
    }
    static DomainError character_dead() { return {Kind::CharacterDead, {}}; }
    static DomainError target_not_found() { return {Kind::TargetNotFound, {}}; }
    static DomainError target_out_of_range() { return {Kind::TargetOutOfRange, {}}; }
    static DomainError cooldown_not_ready() { return {Kind::CooldownNotReady, {}}; }
    static DomainError chat_blocked(std::string code) { return {Kind::ChatBlocked, std::move(code)}; }
    static DomainError invalid_party_operation(std::string code) {
        return {Kind::InvalidPartyOperation, std::move(code)};
    }
    static DomainError invalid_trade_operation(std::string code) {
        return {Kind::InvalidTradeOperation, std::move(code)};
    }

    Kind kind() const { return kind_; }
    // The short machine code carried by the text variants; empty for the others.
    const std::string& code() const { return code_; }
    // Display form, such as "Invalid trade operation: target_is_busy".
    std::string message() const;

    // Kind and code must both match: two chat_blocked errors with different codes are unequal.
    bool operator==(const DomainError&) const = default;

private:
    // Takes the code by value and moves it on, so a text passed through a factory reaches the
    // member without another copy.
    DomainError(Kind kind, std::string code) : kind_(kind), code_(std::move(code)) {}
    Kind kind_;
    std::string code_;
};

}  // namespace yeln_domain::error

namespace yeln_domain {
using error::DomainError;
}  // namespace yeln_domain
