// Line strips and debug lines: vertex colour × texture × "_Color".
//@default _Color 1 1 1 1

#include "TexturedVertex.glsl"

#ifdef FRAGMENT
in vec2 vUV;
in vec4 vColor;
uniform sampler2D _MainTex;
uniform vec4 _Color;
layout(location = 0) out vec4 fragColor;

void main() {
    fragColor = texture(_MainTex, vUV) * vColor * _Color;
}
#endif
