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

#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;

uniform mat4 uModel;
uniform mat4 uViewProj;
uniform vec4 _MainTex_ST;

out vec2 vUV;
out vec2 vMaskUV;
out vec4 vColor;

void main() {
    vUV = aUV * _MainTex_ST.xy + _MainTex_ST.zw;
    vMaskUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * uModel * vec4(aPosition, 1.0);
}
#endif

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
