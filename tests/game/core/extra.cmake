# The music director's tests play the packaged tracks, which the build makes.
add_dependencies(${target} velmora_music)
