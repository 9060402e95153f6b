#pragma once
// The components a spawned form puts on its controls. The values are those
// read from the form file at spawn; afterwards the widget interaction and the
// screens own them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ecs/entity.hpp"
#include "engine/gpu/types.hpp"

namespace yeln_dfm_client::widget {

// On every control (every object below a form's root).
struct DfmControl {
    std::string class_name;  // as written in the form file
    std::string name;
    std::optional<std::uint32_t> component_id;
    std::optional<std::uint32_t> tag;
    bool enabled = true;
    bool visible = true;
    bool operator==(const DfmControl&) const = default;
};

// The form root a control belongs to, whatever its depth.
struct DfmControlOwner {
    engine::Entity form_root;
    bool operator==(const DfmControlOwner&) const = default;
};

struct DfmButtonState {
    bool hovered = false;
    bool pressed = false;
    bool operator==(const DfmButtonState&) const = default;
};

struct DfmButton {
    std::optional<std::uint32_t> group_index;
    bool allow_all_up = false;
    bool exclusive = false;
    bool gray_when_up = false;
    bool down = false;
    bool operator==(const DfmButton&) const = default;
};

struct DfmEdit {
    std::string text;
    std::optional<std::uint32_t> max_length;  // characters
    bool numeric = false;
    bool multiline = false;
    bool operator==(const DfmEdit&) const = default;
};

struct DfmLabel {
    std::string caption;
    std::optional<double> font_size;
    std::optional<engine::gpu::Color> text_color;  // sRGB components
    bool no_outline = false;
    std::uint8_t alignment = 0;  // 0 left, 1 centre, 2 right
    bool operator==(const DfmLabel&) const = default;
};

// On a label that is the caption of another control of its form (the
// form file's FocusControl names it): a click on the words is a click on
// that control, as a player expects of a check box's caption.
struct DfmCaptionFor {
    std::string control;  // the control's name in the same form
    bool operator==(const DfmCaptionFor&) const = default;
};

struct DfmReport {
    std::uint64_t column_count = 0;
    bool operator==(const DfmReport&) const = default;
};

struct DfmListBox {
    std::vector<std::string> items;
    std::optional<std::size_t> selected;
    bool operator==(const DfmListBox&) const = default;
};

struct DfmComboBox {
    std::vector<std::string> items;
    std::optional<std::size_t> selected;
    bool open = false;
    bool operator==(const DfmComboBox&) const = default;
};

// The text child that shows a combo box's selection.
struct DfmComboBoxText {};

struct DfmTrackBar {
    double min = 0.0;
    double max = 100.0;
    double position = 0.0;
    bool operator==(const DfmTrackBar&) const = default;
};

struct DfmScrollBar {
    double min = 0.0;
    double max = 100.0;
    double position = 0.0;
    bool vertical = false;
    bool operator==(const DfmScrollBar&) const = default;
};

struct DfmProgressBar {
    double min = 0.0;
    double max = 100.0;
    double value = 0.0;
    bool vertical = false;
    bool operator==(const DfmProgressBar&) const = default;
};

// The fill child of a progress bar; its width (or height) is a percentage.
struct ProgressBarFill {};

}  // namespace yeln_dfm_client::widget
