#!/usr/bin/env bash
# Installs every Debian 12 package the client needs to build, run and test.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  # toolchain
  build-essential g++ cmake ninja-build pkg-config git python3
  # the fuzz build's clang, which a test compiles the fuzz targets' sources with
  clang-16
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # window, input, GL context, audio
  libsdl2-dev libsdl2-mixer-dev libflac-dev libepoxy-dev
  # the window system's own calls, which the start-up notice test talks to the X server with
  libx11-dev
  libgl1-mesa-dri libegl-mesa0 libegl-dev libgles-dev mesa-utils-bin
  # Vulkan back end: loader and headers, the CPU driver the tests use, GLSL to SPIR-V, validation for tests
  libvulkan-dev mesa-vulkan-drivers libshaderc-dev glslang-tools vulkan-validationlayers
  # a real X display for the window tests that present on screen, and reading back what it shows
  xvfb imagemagick
  # trying the client by hand in that display: a window manager and scripted input; a compiler cache for rebuilds
  openbox xdotool ccache
  # text and images
  libfreetype-dev libstb-dev fonts-wine fonts-noto-cjk
  # maths
  libglm-dev
  # JSON, UUID, async runtime, websocket
  libboost1.81-dev libboost-json1.81-dev libboost-system1.81-dev libssl-dev
  # the benchmarks' peer JSON reader
  libsimdjson-dev
  # HTTP, regex, encodings, LZO, XML, logging, queues
  ca-certificates libcurl4-openssl-dev libre2-dev libicu-dev liblzo2-dev libpugixml-dev
  libspdlog-dev libfmt-dev libconcurrentqueue-dev
)

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${PACKAGES[@]}"
