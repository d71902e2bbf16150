// The shaders' sources, compiled and linked together without waiting for the driver in between.
#include "engine/backends/gles2/GlShaders.h"

#include "engine/backends/gles2/GlApi.h"

namespace eng {

namespace {

const char* const kVertexShader = R"(#version 100
attribute vec2 position;
attribute vec4 color;
attribute vec2 uv;
uniform vec4 frame;
varying vec4 vColor;
varying vec2 vUv;
void main() {
    vColor = color;
    vUv = uv;
    gl_Position = vec4(position * frame.xy + frame.zw, 0.0, 1.0);
}
)";

const char* const kTintedShader = R"(#version 100
precision mediump float;
uniform sampler2D picture;
varying vec4 vColor;
varying vec2 vUv;
void main() {
    gl_FragColor = texture2D(picture, vUv) * vColor;
}
)";

// For batches whose every vertex is white and opaque: the same result without the multiply, which
// a software rasteriser pays for in every pixel.
const char* const kPlainShader = R"(#version 100
precision mediump float;
uniform sampler2D picture;
varying vec2 vUv;
void main() {
    gl_FragColor = texture2D(picture, vUv);
}
)";

// For untextured batches (fills): the colour alone, without a texture fetch.
const char* const kFillShader = R"(#version 100
precision mediump float;
varying vec4 vColor;
void main() {
    gl_FragColor = vColor;
}
)";

// Compiled without waiting for the driver: whether it compiled is asked only when its program does
// not link (each question waits for the driver, and a browser's driver is in another process).
GLuint compile(const GlApi& gl, GLenum kind, const char* source) {
    GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    return shader;
}

// Why `shader` did not compile; empty when it did.
std::string compileError(const GlApi& gl, GLuint shader) {
    GLint done = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &done);
    if (done) return {};
    char log[512] = {};
    gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    return std::string("shader: ") + log;
}

// Compiles and links without waiting; finishProgram() then asks whether it linked.
void startProgram(const GlApi& gl, GlProgram& program, const char* fragmentShader) {
    program.vertexShader = compile(gl, GL_VERTEX_SHADER, kVertexShader);
    program.fragmentShader = compile(gl, GL_FRAGMENT_SHADER, fragmentShader);
    program.id = gl.CreateProgram();
    gl.AttachShader(program.id, program.vertexShader);
    gl.AttachShader(program.id, program.fragmentShader);
    gl.BindAttribLocation(program.id, kPosition, "position");
    gl.BindAttribLocation(program.id, kColor, "color");
    gl.BindAttribLocation(program.id, kUv, "uv");
    gl.LinkProgram(program.id);
}

bool finishProgram(const GlApi& gl, GlProgram& program, std::string& error) {
    GLint linked = 0;
    gl.GetProgramiv(program.id, GL_LINK_STATUS, &linked);
    if (!linked) {
        error = compileError(gl, program.vertexShader);
        if (error.empty()) error = compileError(gl, program.fragmentShader);
        if (error.empty()) {
            char log[512] = {};
            gl.GetProgramInfoLog(program.id, sizeof log, nullptr, log);
            error = std::string("shader program: ") + log;
        }
    }
    gl.DeleteShader(program.vertexShader);
    gl.DeleteShader(program.fragmentShader);
    program.vertexShader = program.fragmentShader = 0;
    if (!linked) return false;
    gl.UseProgram(program.id);
    gl.Uniform1i(gl.GetUniformLocation(program.id, "picture"), 0);
    program.frame = gl.GetUniformLocation(program.id, "frame");
    return true;
}

}  // namespace

bool GlPrograms::create(const GlApi& gl, std::string& error) {
    // All three are compiled and linked before any is asked whether it linked, so that the driver
    // works on them together.
    startProgram(gl, tinted_, kTintedShader);
    startProgram(gl, plain_, kPlainShader);
    startProgram(gl, fill_, kFillShader);
    bool linked = true;
    for (GlProgram* program : {&tinted_, &plain_, &fill_}) linked = finishProgram(gl, *program, error) && linked;
    return linked;
}

void GlPrograms::destroy(const GlApi& gl) {
    for (const GlProgram* p : {&tinted_, &plain_, &fill_})
        if (p->id) gl.DeleteProgram(p->id);
}

void GlPrograms::project(const GlApi& gl, const std::array<float, 4>& frame) const {
    for (const GlProgram* p : {&plain_, &tinted_, &fill_}) {
        gl.UseProgram(p->id);
        gl.Uniform4f(p->frame, frame[0], frame[1], frame[2], frame[3]);
    }
}

}  // namespace eng
