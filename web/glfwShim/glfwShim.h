// Declarations of the two GLFW 3.3 functions that raylib's web platform calls and that older
// emscripten GLFW ports (3.2, as in emscripten 3.1.6) lack. Force-included into raylib's web build
// only where the port lacks them; glfwShim.c defines them.
#pragma once

struct GLFWwindow;
typedef void (*GlfwShimContentScaleCallback)(struct GLFWwindow* window, float scaleX, float scaleY);

void glfwSetWindowAttrib(struct GLFWwindow* window, int attribute, int value);
GlfwShimContentScaleCallback glfwSetWindowContentScaleCallback(struct GLFWwindow* window,
                                                               GlfwShimContentScaleCallback callback);
