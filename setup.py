"""Builds the extension kavo._kavo for pip with the project's own CMake build
(KAVO_BUILD_PYTHON, Release, no tests) for the Python that runs pip; the
package's Python files come from python/kavo. pyproject.toml holds the rest.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def version():
    header = ROOT.joinpath("include", "kavo.h").read_text(encoding="utf-8")
    return re.search(r'#define KAVO_VERSION "([^"]+)"', header).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DKAVO_BUILD_PYTHON=ON",
            f"-DKAVO_PYTHON_EXECUTABLE={sys.executable}",
            # Nothing but the module: no tests, benchmarks or fuzz targets.
            "-DKAVO_BUILD_TESTS=OFF", "-DKAVO_BENCH=OFF", "-DKAVO_FUZZ=OFF",
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "kavo_python",
                        "-j", str(os.cpu_count() or 2)], check=True)
        built = next((build_dir / "python" / "kavo").glob("_kavo*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=version(),
    ext_modules=[Extension("kavo._kavo", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the CMake build directories of README, not in them.
    options={"build": {"build_base": "build-pip"}},
)
