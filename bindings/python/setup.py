"""Builds the zorvse package with the project's own CMake build.

The extension, and the libZORVSE_Lib it loads through $ORIGIN, come from
the top-level project two folders up (targets zorvse_python and what it
needs), configured for the Python running this build. Install with

    pip install --no-build-isolation ./bindings/python

from the top of the source tree. The CMake build lives in
build/python-package there and is reused by the next install.
"""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
TOP = pathlib.Path(os.environ.get("ZORVSE_SOURCE_DIR", HERE.parents[1])).resolve()


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not (TOP / "CMakeLists.txt").is_file() or not (TOP / "bindings" / "host").is_dir():
            sys.exit(f"zorvse: no libZORVSE_Lib source tree at {TOP} (set ZORVSE_SOURCE_DIR)")
        build = TOP / "build" / "python-package"
        subprocess.check_call([
            "cmake", "-S", str(TOP), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython_EXECUTABLE={sys.executable}",
            "-DZORVSE_BUILD_TESTS=OFF", "-DZORVSE_BUILD_BENCH=OFF",
            "-DZORVSE_BUILD_TOOLS=OFF", "-DZORVSE_BUILD_FUZZ=OFF",
            "-DZORVSE_BUILD_BINDINGS=ON", "-DZORVSE_SANITIZE=",
        ])
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        subprocess.check_call(["cmake", "--build", str(build), "--target", "zorvse_python", "-j", jobs])

        built = build / "bindings" / "python" / "zorvse"
        extension = pathlib.Path(self.get_ext_fullpath(ext.name))
        if not (built / extension.name).is_file():
            sys.exit(f"zorvse: CMake did not build {built / extension.name} "
                     "(is pybind11 installed for this Python? see the CMake output above)")
        extension.parent.mkdir(parents=True, exist_ok=True)
        for library in built.glob("*.so*"):
            shutil.copy2(library, extension.parent / library.name)


setup(
    packages=["zorvse"],
    # The native module's type stubs and the marker that the package is typed.
    package_data={"zorvse": ["_zorvse.pyi", "py.typed"]},
    ext_modules=[Extension("zorvse._zorvse", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
