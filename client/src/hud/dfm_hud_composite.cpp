/*
 * Composes the bar images and hangs them on their panels as image nodes. Each system turns a HUD
 * state into fractions from 0 to 1, asks the compositor for an image of the panel's pixel size,
 * stores it as an asset and records handle and size in a composite component on the panel. That
 * component tells a panel still to be built from one to be refreshed, and its recorded size
 * decides between overwriting the asset and adding a new one. A first build that fails goes
 * through the system's own backoff, while a failed refresh leaves the old image in place.
 */
#include "hud/dfm_hud_composite.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "core/system_probe.hpp"

namespace yeln_client::dfm_hud_composite {

namespace {

namespace compositor = yeln_dfm_client::controller::hud_compositor;
using engine::text::ascii_iequals;

// Without a positive maximum the bar counts as full, so a hero state not yet filled in shows full
// bars. 50 of 200 gives 0.25.
float fraction_of(double value, double maximum) {
    return maximum > 0.0 ? static_cast<float>(std::clamp(value / maximum, 0.0, 1.0)) : 1.0f;
}

// NaN is replaced first because `std::clamp` would pass it through: both of its comparisons are
// false for NaN.
float clamped(double fraction) {
    return static_cast<float>(std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0));
}

std::optional<engine::Image> build_vitals(const HudImages& images, std::uint32_t width, std::uint32_t height,
                                          const PanelVitals& v) {
    // Archives that are not there yet give the same empty result as a failed composition, so
    // callers treat both as a reason to try later.
    if (!images.catalog || !images.catalog->archives) return std::nullopt;
    // Filling the cache of decoded textures goes round change detection, so a mere lookup does not
    // mark the shared resource as changed.
    return compositor::build_hp_mp_image(*images.catalog->archives, images.textures.bypass_change_detection().cache,
                                         width, height, v.hp, v.mp, v.rage, std::nullopt, nullptr);
}

std::optional<engine::Image> build_exp(const HudImages& images, std::uint32_t width, std::uint32_t height,
                                       float fraction) {
    if (!images.catalog || !images.catalog->archives) return std::nullopt;
    return compositor::build_exp_bar_image(*images.catalog->archives, images.textures.bypass_change_detection().cache,
                                           width, height, fraction);
}

// Same size: the pixels go into the asset the panel already shows.
void overwrite(HudImages& images, const engine::Handle<engine::Image>& handle, engine::Image image) {
    // The handle stays the same, so neither the image node nor the composite has to be touched. If
    // the asset is gone, the new image is dropped.
    if (auto* existing = images.images.write().get_mut(handle)) *existing = std::move(image);
}

std::optional<PanelVitals> vitals_of(engine::Entity panel, const hud::DfmHeroHudState& hero,
                                     const hud::DfmTargetHudState& target, const OwnerQuery& owners,
                                     const FormRootQuery& roots) {
    // Empty when the panel has no owner or form root, when the form is no faceplate, and when the
    // target faceplate has no target.
    const auto form = owner_form_name(panel, owners, roots);
    return form ? vitals_for_form(*form, hero, target) : std::nullopt;
}

}  // namespace

// The `Faceplate` tag in the result tells the refresh pass which of the two states the panel
// depends on.
std::optional<PanelVitals> vitals_for_form(std::string_view form_name, const hud::DfmHeroHudState& hero,
                                           const hud::DfmTargetHudState& target) {
    if (ascii_iequals(form_name, HERO_FORM)) {
        PanelVitals v{fraction_of(hero.hp, hero.max_hp), fraction_of(hero.mp, hero.max_mp), std::nullopt,
                      Faceplate::Hero};
        // Left unset without a positive maximum, where `fraction_of` would return a full bar.
        if (hero.max_rage > 0.0) v.rage = static_cast<float>(std::clamp(hero.rage / hero.max_rage, 0.0, 1.0));
        return v;
    }
    if (ascii_iequals(form_name, TARGET_FORM)) {
        if (!target.target_id || target.kind.empty()) return std::nullopt;
        return PanelVitals{clamped(target.hp_ratio), clamped(target.mp_ratio), std::nullopt, Faceplate::Target};
    }
    return std::nullopt;
}

std::uint32_t pixel_length(const engine::Val& v) {
    if (v.kind != engine::Val::Kind::Px) return 1;
    // Raises the value to 1 before the cast and again after it, so an image side is at least 1:
    // 12.9 gives 12, and -5 gives 1.
    return std::max<std::uint32_t>(engine::saturating_cast<std::uint32_t>(std::max(static_cast<double>(v.value), 1.0)), 1);
}

std::pair<std::uint32_t, std::uint32_t> node_pixel_size(const engine::Node& node) {
    return {pixel_length(node.width), pixel_length(node.height)};
}

// An empty span gives an empty bar, the opposite of `fraction_of`. 150 of 600 gives 0.25.
float exp_fraction(const hud::DfmExpState& exp) {
    return exp.span > 0.0 ? static_cast<float>(std::clamp(exp.current / exp.span, 0.0, 1.0)) : 0.0f;
}

std::uint32_t exp_bar_width(std::size_t window_count, std::optional<float> logical_width) {
    if (window_count != 1 || !logical_width) return DEFAULT_BAR_WIDTH;
    // Truncates, so 1366.5 gives 1366, and a window of width 0 still gives 1.
    return std::max<std::uint32_t>(engine::saturating_cast<std::uint32_t>(*logical_width), 1);
}

// Not a plain query: each refused call uses up one step of the wait. After a wait of 4, four calls
// return false and the fifth returns true.
bool CompositorBackoff::ready() {
    if (skip == 0) return true;
    --skip;
    return false;
}

void CompositorBackoff::failed(std::string_view what) {
    // Consecutive failures wait 1, 2, 4 and so on up to 256; the inner maximum gets the doubling
    // started from 0.
    wait = std::min<std::uint32_t>(std::max<std::uint32_t>(wait * 2, 1), 256);
    skip = wait;
    if (!std::exchange(logged, true))
        engine::log::warn(LOG_TARGET, "The {} image could not be composed; trying again now and then.", what);
}

// `logged` stays set, so a later series of failures does not warn again.
void CompositorBackoff::succeeded() {
    wait = 0;
    skip = 0;
}

// The view points into the form root's own string, so use it within the run and don't store it.
std::optional<std::string_view> owner_form_name(engine::Entity control, const OwnerQuery& owners,
                                                const FormRootQuery& roots) {
    const auto owner = owners.get(control);
    if (!owner) return std::nullopt;
    const auto root = roots.get((*owner)->form_root);
    if (!root) return std::nullopt;
    return std::string_view((*root)->form_name);
}

// Works in two passes: panels without a composite are built whether or not a state changed, since
// they have nothing to show yet; built ones are refreshed on a change. A panel that loses its
// composite falls back into the first pass and is built again once it has vitals.
void tick_hp_mp_composite(engine::Commands commands, engine::Res<hud::DfmHeroHudState> hero,
                          engine::Res<hud::DfmTargetHudState> target, HudImages images, NewVitalPanels fresh,
                          BuiltVitalPanels built, OwnerQuery owners, FormRootQuery roots,
                          engine::Local<CompositorBackoff> backoff) {
    system_probe::profile("dfm_hud_hpmp", [&] {
        // Asked once per run and not per panel, so the wait counts frames however many panels
        // there are.
        const bool may_build = backoff->ready();
        for (auto [panel, control, node] : fresh) {
            if (!may_build || !ascii_iequals(control.name, VITAL_PANEL)) continue;
            const auto vitals = vitals_of(panel, *hero, *target, owners, roots);
            // Having no target is no failure, so the backoff is left alone.
            if (!vitals) continue;
            const auto [w, h] = node_pixel_size(node);
            auto image = build_vitals(images, w, h, *vitals);
            if (!image) {
                backoff->failed("faceplate");
                // Stops at the first failure; going on could double the wait several times within
                // one frame.
                break;
            }
            backoff->succeeded();
            const auto handle = images.images.write().add(std::move(*image));
            commands.entity(panel).insert(engine::ImageNode(handle), DfmHudHpMpComposite{handle, w, h});
        }
        const bool hero_changed = hero.is_changed(), target_changed = target.is_changed();
        if (!hero_changed && !target_changed) return;
        for (auto [panel, control, node, composite, image_node] : built) {
            if (!ascii_iequals(control.name, VITAL_PANEL)) continue;
            const auto vitals = vitals_of(panel, *hero, *target, owners, roots);
            if (!vitals) {
                // Both components go together: without the composite the panel matches the first
                // pass again, and without the image node the old target's bars vanish.
                commands.entity(panel).remove<engine::ImageNode, DfmHudHpMpComposite>();
                continue;
            }
            // A hit on the target redraws the target's bars and leaves the hero's image as it is.
            if (!(vitals->faceplate == Faceplate::Hero ? hero_changed : target_changed)) continue;
            const auto [w, h] = node_pixel_size(node);
            auto image = build_vitals(images, w, h, *vitals);
            if (!image) continue;  // the panel keeps what it shows
            if (w == composite->width && h == composite->height) {
                overwrite(images, composite->image, std::move(*image));
                continue;
            }
            // A new size needs a new asset, and the composite and the image node must both move to
            // its handle, or later overwrites would go to an image that is not shown.
            const auto handle = images.images.write().add(std::move(*image));
            composite.write() = DfmHudHpMpComposite{handle, w, h};
            image_node.write().image = handle;
        }
    });
}

void tick_exp_composite(engine::Commands commands, engine::Res<hud::DfmExpState> exp, HudImages images,
                        engine::Query<const engine::Window&> windows, ExpPanels panels, OwnerQuery owners,
                        FormRootQuery roots, engine::Local<CompositorBackoff> backoff) {
    system_probe::profile("dfm_hud_exp", [&] {
        const float fraction = exp_fraction(*exp);
        std::size_t window_count = 0;
        std::optional<float> logical_width;
        for (const engine::Window& w : windows) {
            ++window_count;
            // Holds the last window's width; `exp_bar_width` ignores it unless the count is
            // exactly 1.
            logical_width = w.width();
        }
        const std::uint32_t width = exp_bar_width(window_count, logical_width);
        for (auto [panel, control, node, composite, image_node] : panels) {
            if (!ascii_iequals(control.name, EXP_PANEL)) continue;
            const auto form = owner_form_name(panel, owners, roots);
            if (!form || !ascii_iequals(*form, EXP_BAR_FORM)) continue;
            // The layout is changed on a copy and compared, so the node is written only when it
            // differs and not every frame. Right is set to auto so that left and width alone
            // decide the span.
            engine::Node spanned = *node;
            spanned.left = engine::px(0);
            spanned.right = engine::auto_val();
            spanned.width = engine::px(static_cast<float>(width));
            node.set_if_neq(spanned);
            const std::uint32_t height = pixel_length(spanned.height);
            if (!composite) {
                // The backoff guards first builds only. It is asked after the name and form
                // checks, so other panels don't use up its steps.
                if (!backoff->ready()) continue;
                auto image = build_exp(images, width, height, fraction);
                if (!image) {
                    backoff->failed("experience bar");
                    continue;
                }
                backoff->succeeded();
                const auto handle = images.images.write().add(std::move(*image));
                commands.entity(panel).insert(engine::ImageNode(handle), DfmHudExpComposite{handle, width, height, fraction});
                continue;
            }
            if (width != composite->width || height != composite->height) {
                auto image = build_exp(images, width, height, fraction);
                if (!image) continue;
                const auto handle = images.images.write().add(std::move(*image));
                // The current fraction is stored along with the size, as the new image already
                // shows it.
                composite.write() = DfmHudExpComposite{handle, width, height, fraction};
                if (image_node) image_node.write().image = handle;
            } else if (exp.is_changed() || std::abs(fraction - composite->fraction) > EXP_FRACTION_TOLERANCE) {
                auto image = build_exp(images, width, height, fraction);
                if (!image) continue;
                overwrite(images, composite->image, std::move(*image));
                // Stored only after a successful build: after a failed one the old fraction still
                // differs, so the next run tries again even if the state has not changed since.
                composite.write().fraction = fraction;
            }
        }
    });
}

void plugin(engine::App& app) {
    // Both systems take this cache as a mutable resource, so it has to exist before they first
    // run.
    app.init_resource<DfmHudTextureCache>();
    app.add_systems(engine::Update, tick_hp_mp_composite, tick_exp_composite);
}

}  // namespace yeln_client::dfm_hud_composite
