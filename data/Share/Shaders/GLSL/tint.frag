// A material colour over the vertex colour, without texture.
uniform vec4 tintColor;

void main()
{
    gl_FragColor = gl_Color * tintColor;
}
