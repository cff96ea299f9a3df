// Rating stars: the left "_Percentage" of the image is filled, the rest shows greyed out.
// "_Percentage" runs 0..1; values above 1 are read as percent (0..100).
//@default _Color 1 1 1 1
//@default _Percentage 1
//@default _EmptyColor 0.45 0.45 0.5 0.55

#include "BillboardVertex.glsl"

#ifdef FRAGMENT
in vec2 vUV;
in vec4 vColor;
in vec2 vLocal;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Percentage;
uniform vec4 _EmptyColor;
layout(location = 0) out vec4 fragColor;

void main() {
    float fill = _Percentage > 1.0 ? _Percentage / 100.0 : _Percentage;
    vec4 c = texture(_MainTex, vUV) * vColor * _Color;
    if (vLocal.x > fill) {
        float grey = dot(c.rgb, vec3(0.3, 0.59, 0.11));
        c = vec4(vec3(grey) * _EmptyColor.rgb, c.a * _EmptyColor.a);
    }
    fragColor = c;
}
#endif
