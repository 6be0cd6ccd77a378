// treshold: the bright parts of the scene.
uniform sampler2D srcTex;
const vec3 LUMA = vec3(0.299, 0.587, 0.114);

void main()
{
    vec4 c = texture2D(srcTex, gl_TexCoord[0].st);
    gl_FragColor = dot(c.rgb, LUMA) > 0.7 ? c : vec4(0.0, 0.0, 0.0, 1.0);
}
