// The vertex stage of billboards: as TexturedVertex, plus the corner's place in its quad (0..1),
// for shapes drawn inside the quad.

#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec2 aLocal;

uniform mat4 uModel;
uniform mat4 uViewProj;

out vec2 vUV;
out vec4 vColor;
out vec2 vLocal;

void main() {
    vUV = aUV;
    vColor = aColor;
    vLocal = aLocal;
    gl_Position = uViewProj * uModel * vec4(aPosition, 1.0);
}
#endif
