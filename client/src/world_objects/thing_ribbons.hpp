#pragma once
// Ribbon trails: a strip that streams behind a moving node (a weapon tip, a
// projectile). Each frame the followed node's position is sampled into a
// short history kept in the ribbon's own space, so the trail stays put in the
// world while the ribbon entity moves; samples fade where the node stops and
// the strip is cut to a maximum length.

#include <cstddef>
#include <array>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include <engine/assets/assets.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/system_param.hpp>
#include <engine/render/mesh.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

namespace yeln_client::thing_ribbon {

inline constexpr std::size_t MAX_RIBBON_SAMPLES = 64;

struct RibbonSample {
    glm::vec3 position{0.0f};  // ribbon space
    glm::vec3 axis{0.0f};      // the anchor's +Y in ribbon space, scale kept
    float length = 0.0f;       // path length to the next older sample
    float life = 1.0f;         // 1 fresh .. 0, the vertex alpha
};

// A double-ended queue of at most 64 samples, newest first, kept in place: a
// sample pushed at the front of a full queue takes the place of the oldest.
class RibbonSamples {
  public:
    static constexpr std::size_t CAPACITY = MAX_RIBBON_SAMPLES;
    static_assert((CAPACITY & (CAPACITY - 1)) == 0, "the ring indexes by mask");

    template <class Q, class S>
    struct Iterator {
        Q* queue = nullptr;
        std::size_t index = 0;
        S& operator*() const { return (*queue)[index]; }
        S* operator->() const { return &(*queue)[index]; }
        Iterator& operator++() {
            ++index;
            return *this;
        }
        bool operator==(const Iterator& o) const { return index == o.index; }
    };
    using iterator = Iterator<RibbonSamples, RibbonSample>;
    using const_iterator = Iterator<const RibbonSamples, const RibbonSample>;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    RibbonSample& operator[](std::size_t i) { return items_[(head_ + i) & MASK]; }
    const RibbonSample& operator[](std::size_t i) const { return items_[(head_ + i) & MASK]; }
    RibbonSample& front() { return (*this)[0]; }
    const RibbonSample& front() const { return (*this)[0]; }
    RibbonSample& back() { return (*this)[count_ - 1]; }
    const RibbonSample& back() const { return (*this)[count_ - 1]; }
    void push_front(const RibbonSample& s) {
        head_ = (head_ + CAPACITY - 1) & MASK;
        items_[head_] = s;
        if (count_ < CAPACITY) ++count_;
    }
    // Appends as the oldest sample; a full queue keeps what it has.
    void push_back(const RibbonSample& s) {
        if (count_ == CAPACITY) return;
        items_[(head_ + count_) & MASK] = s;
        ++count_;
    }
    // Keeps the `n` newest samples.
    void truncate(std::size_t n) { count_ = n < count_ ? n : count_; }
    void clear() { count_ = 0; }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, count_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

  private:
    static constexpr std::size_t MASK = CAPACITY - 1;
    std::array<RibbonSample, CAPACITY> items_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

struct ThingRibbonBinding {
    engine::Entity anchor{};
    RibbonSamples samples;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
    std::optional<glm::mat4> parent_matrix;
    std::optional<glm::vec3> last_anchor_position;
    float segment_spacing = 1.0f;
    float half_width = 1.0f;
    float max_length = 1.0f;
    bool emitting = true;

    // A fresh trail with its work arrays sized for 64 samples.
    static ThingRibbonBinding make(engine::Entity anchor, float spacing, float half_width, float max_length);
};

// The empty strip a ribbon draws into: positions, uvs and colours, no indices.
engine::Mesh create_ribbon_mesh();

// One frame of one ribbon's samples given both world matrices; `dt` is 0 on
// the binding's first frame. False when the frame is skipped because the
// ribbon's matrix cannot be inverted or a matrix is not finite (the trail
// would turn to NaN): then nothing changes.
bool update_ribbon(ThingRibbonBinding& ribbon, const glm::mat4& ribbon_world, const glm::mat4& anchor_world,
                   float dt);
// Rebuilds the strip from the samples into the work arrays and the mesh.
void write_ribbon_mesh(ThingRibbonBinding& ribbon, engine::Mesh& mesh);

void tick_thing_ribbons(
    engine::Res<engine::Time<>> time, engine::Query<const engine::GlobalTransform&> anchors,
    engine::Query<const engine::GlobalTransform&, const engine::Mesh3d&, engine::Mut<ThingRibbonBinding>> ribbons,
    engine::ResMut<engine::Assets<engine::Mesh>> meshes);

}  // namespace yeln_client::thing_ribbon
