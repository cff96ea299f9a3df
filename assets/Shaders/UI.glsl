// Screen-space UI quads: texture × vertex colour; glyph atlases keep their coverage in red.

#include "TexturedVertex.glsl"

#ifdef FRAGMENT
in vec2 vUV;
in vec4 vColor;
uniform sampler2D _MainTex;
uniform int uAlphaOnly;
layout(location = 0) out vec4 fragColor;

void main() {
    vec4 t = texture(_MainTex, vUV);
    fragColor = uAlphaOnly != 0 ? vec4(vColor.rgb, vColor.a * t.r) : t * vColor;
}
#endif
