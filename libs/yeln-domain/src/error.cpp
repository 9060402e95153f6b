/*
 * Turns a domain error into display text, appending the stored code for the kinds that carry a
 * detail and using a fixed sentence for the others.
 */
#include "yeln_domain/error.hpp"

namespace yeln_domain::error {

std::string DomainError::message() const {
    switch (kind_) {
        case Kind::InvalidCharacterName: return "Invalid character name: " + code_;
        case Kind::ForbiddenNameTerm: return "Forbidden name term";
        case Kind::InvalidMovement: return "Invalid movement: " + code_;
        case Kind::InvalidPortalTransition: return "Invalid portal transition: " + code_;
        case Kind::CharacterDead: return "Character is dead";
        case Kind::TargetNotFound: return "Target not found";
        case Kind::TargetOutOfRange: return "Target out of range";
        case Kind::CooldownNotReady: return "Cooldown not ready";
        case Kind::ChatBlocked: return "Chat blocked: " + code_;
        case Kind::InvalidPartyOperation: return "Invalid party operation: " + code_;
        case Kind::InvalidTradeOperation: return "Invalid trade operation: " + code_;
    }
    // Reached just for a value outside the listed kinds. Leaving out a default label lets
    // compilers that check enum switches report a kind without a case.
    return {};
}

}  // namespace yeln_domain::error
