// A program that only links: built with every object of the platform layer (and of the
// database layer, for the second program), each with the libraries from outside the
// program it names and nothing of the layers above. A call that points up, however it
// is spelt (an include, a declaration of its own), is then an undefined reference and
// the build fails.
int main() { return 0; }
