#!/usr/bin/env bash
# Installs what building and testing libkavo needs on Debian (run as root):
# the toolchain, libunistring, GoogleTest, clang with libFuzzer, Google
# Benchmark, the Python module's build and test packages, and the UTF-8 and
# Latin-1 locales the tests run under. Does nothing that is already done.
set -euo pipefail

packages=(cmake ninja-build g++ make pkg-config libunistring-dev libgtest-dev googletest
          locales python3 binutils
          # fuzzing (clang, libFuzzer and the sanitizer runtimes, the symbolizer
          # for readable stacks) and the benchmarks
          clang libclang-rt-dev llvm libbenchmark-dev
          # the Python module: its build (pybind11; setuptools and wheel for
          # pip, venv for an environment to install into), its tests and the
          # Dask example, and the idna package it is timed against
          python3-dev pybind11-dev python3-pybind11 python3-setuptools python3-wheel
          python3-pip python3-venv python3-pytest python3-dask python3-distributed
          python3-idna)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# localedef -i <source> -f <charmap> <name>
have_locale() { locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '_.-' | grep -qx "$1"; }
have_locale enusutf8 || localedef -i en_US -f UTF-8 en_US.UTF-8
have_locale enusiso88591 || localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1
exit 0
