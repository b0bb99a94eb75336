// Stand-ins for the GLFW 3.3 functions a 3.2 port lacks. On the web the page sizes the canvas, so a
// window attribute (raylib only sets "resizable") has nothing to change, and the content scale
// never changes: raylib keeps the scale it read at start-up.
#include "glfwShim.h"

#include <stddef.h>

void glfwSetWindowAttrib(struct GLFWwindow* window, int attribute, int value) {
    (void)window;
    (void)attribute;
    (void)value;
}

GlfwShimContentScaleCallback glfwSetWindowContentScaleCallback(struct GLFWwindow* window,
                                                               GlfwShimContentScaleCallback callback) {
    (void)window;
    (void)callback;
    return NULL;
}
