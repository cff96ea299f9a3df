// Sprites: texture × tint, with an optional outline around the opaque shape.
// "_Outline" 1 switches the outline on; "_OutlineColor" colours it; "_OutlineSize" is its width in texels.
//@default _Color 1 1 1 1
//@default _Outline 0
//@default _OutlineColor 1 1 1 1
//@default _OutlineSize 2

#include "TexturedVertex.glsl"

#ifdef FRAGMENT
in vec2 vUV;
in vec4 vColor;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform vec4 _Color;
uniform float _Outline;
uniform vec4 _OutlineColor;
uniform float _OutlineSize;
layout(location = 0) out vec4 fragColor;

void main() {
    vec4 c = texture(_MainTex, vUV) * vColor * _Color;
    if (_Outline > 0.5) {
        vec2 o = _MainTex_TexelSize.xy * _OutlineSize;
        float around = 0.0;
        around = max(around, texture(_MainTex, vUV + vec2(o.x, 0.0)).a);
        around = max(around, texture(_MainTex, vUV - vec2(o.x, 0.0)).a);
        around = max(around, texture(_MainTex, vUV + vec2(0.0, o.y)).a);
        around = max(around, texture(_MainTex, vUV - vec2(0.0, o.y)).a);
        around = max(around, texture(_MainTex, vUV + o * 0.7071).a);
        around = max(around, texture(_MainTex, vUV - o * 0.7071).a);
        around = max(around, texture(_MainTex, vUV + vec2(o.x, -o.y) * 0.7071).a);
        around = max(around, texture(_MainTex, vUV + vec2(-o.x, o.y) * 0.7071).a);
        // The outline shows where the sprite itself is transparent but a neighbour is not.
        float edge = clamp(around - c.a, 0.0, 1.0) * _OutlineColor.a;
        c = vec4(mix(c.rgb, _OutlineColor.rgb, edge / max(c.a + edge, 0.0001)), max(c.a, edge));
    }
    if (c.a < 0.004) discard;
    fragColor = c;
}
#endif
