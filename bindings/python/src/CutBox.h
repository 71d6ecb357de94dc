// zorvse.cut_box: one picture, one box, one mask, in a single call.
#ifndef ZORVSE_PY_CUT_BOX_H
#define ZORVSE_PY_CUT_BOX_H

#include <pybind11/pybind11.h>

namespace zorvse_py {

void bindCutBox(pybind11::module_& m);

}  // namespace zorvse_py

#endif
