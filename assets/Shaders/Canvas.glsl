// Paint canvas: the painting ("_MainTex") on paper ("_Color", alpha = opacity), with a mask.
// "_IsNormal" 1: the painting lies over the paper; 0: the painting alone, tinted by the paper colour.
// "_IsMask" 1: tints the masked area with "_MaskColor"; 2: cuts the masked area out; 3: keeps only it.
// "_IsStencil" 1: hard alpha cut at one half, like a stencil.
// The mask is the alpha of "_MaskTex".
//@default _Color 1 1 1 1
//@default _MaskColor 1 1 1 1
//@default _MainTex clear
//@default _MaskTex clear
//@default _IsNormal 1
//@default _IsStencil 0
//@default _IsMask 0
//@default _MainTex_ST 1 1 0 0

#define TILED_UV
#define MASK_UV
#include "TexturedVertex.glsl"

#ifdef FRAGMENT
in vec2 vUV;
in vec2 vMaskUV;
in vec4 vColor;
uniform sampler2D _MainTex;
uniform sampler2D _MaskTex;
uniform vec4 _Color;
uniform vec4 _MaskColor;
uniform int _IsNormal;
uniform int _IsStencil;
uniform int _IsMask;
layout(location = 0) out vec4 fragColor;

void main() {
    vec4 paint = texture(_MainTex, vUV);
    vec4 paper = _Color;
    vec4 c;
    if (_IsNormal != 0) {
        c = vec4(mix(paper.rgb, paint.rgb, paint.a), max(paper.a, paint.a));
    } else {
        c = vec4(paint.rgb * paper.rgb, paint.a * paper.a);
    }
    float mask = texture(_MaskTex, vMaskUV).a;
    if (_IsMask == 1) {
        c.rgb = mix(c.rgb, _MaskColor.rgb, mask * _MaskColor.a);
    } else if (_IsMask == 2) {
        c.a *= 1.0 - mask;
    } else if (_IsMask >= 3) {
        c.a *= mask;
    }
    c *= vColor;
    if (_IsStencil != 0) {
        if (c.a < 0.5) discard;
        c.a = 1.0;
    }
    fragColor = c;
}
#endif
