#include "yeln_dfm_client/controller/skill.hpp"

#include "engine/app/app.hpp"

namespace yeln_dfm_client::controller::skill {

void plugin(engine::App& app) {
    app.insert_resource(DfmSkillState{});
}

}  // namespace yeln_dfm_client::controller::skill
