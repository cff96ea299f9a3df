// Particle billboards: soft round dots × texture × vertex colour × "_Color".
// "_Soft" 0 draws the full square instead (for textured particles such as confetti).
//@default _Color 1 1 1 1
//@default _Soft 1

#include "BillboardVertex.glsl"

#ifdef FRAGMENT
in vec2 vUV;
in vec4 vColor;
in vec2 vLocal;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Soft;
layout(location = 0) out vec4 fragColor;

void main() {
    vec4 c = texture(_MainTex, vUV) * vColor * _Color;
    if (_Soft > 0.5) c.a *= smoothstep(1.0, 0.55, length(vLocal * 2.0 - 1.0));
    if (c.a < 0.004) discard;
    fragColor = c;
}
#endif
