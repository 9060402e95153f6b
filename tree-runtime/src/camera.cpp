#include "durizirir/camera.hpp"

namespace durizirir {

stVec3 stCamera::m_cCameraPos{0.0f, 0.0f, 0.0f};
// 0.577 exactly; the angles stay 0 until the camera is first set.
stVec3 stCamera::m_cCameraDir{0.577f, 0.577f, 0.577f};

}  // namespace durizirir
